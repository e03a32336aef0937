/*
 * Checks how a catalog answers a lookup from two maps, exact strings and templates with numbered
 * placeholders. A lookup tries the key, then the English text, then the templates, which are filed
 * in buckets by the first or last characters of their literal text. The tests read the buckets
 * directly where filing matters and otherwise judge by the translation returned; no match gives an
 * empty optional.
 */
#include "TarnKit/Localization/LoadedLanguageCatalog.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

using TextMap = LoadedLanguageCatalog::TextMap;

TEST(LoadedLanguageCatalogTests, LooksUpKeyThenEnglishThenTemplates) {
  const LoadedLanguageCatalog catalog(
      TextMap{{"menu.open", "Öffnen (Schlüssel)"}, {"Open", "Öffnen"}, {"Deleted 1 file", "Eine Datei gelöscht"}},
      TextMap{{"Deleted {0} files", "{0} Dateien gelöscht"}});
  EXPECT_EQ(catalog.lookup("menu.open", "Open"), "Öffnen (Schlüssel)");
  // An unknown key is no failure; the lookup goes on with the English text.
  EXPECT_EQ(catalog.lookup("missing.key", "Open"), "Öffnen");
  EXPECT_EQ(catalog.lookup(std::nullopt, "Open"), "Öffnen");
  // Matching is case-sensitive.
  EXPECT_EQ(catalog.lookup(std::nullopt, "open"), std::nullopt);
  // The singular lacks the final "s" of the template's " files", so it needs an exact entry of its
  // own.
  EXPECT_EQ(catalog.lookup(std::nullopt, "Deleted 1 file"), "Eine Datei gelöscht");
  EXPECT_EQ(catalog.lookup(std::nullopt, "Deleted 7 files"), "7 Dateien gelöscht");
  EXPECT_EQ(catalog.lookup(std::nullopt, "Nothing"), std::nullopt);
}

TEST(LoadedLanguageCatalogTests, ATemplateKeepsADecomposedFileNameAsGiven) {
  // One template is found by its beginning and one by its end, so both paths must hand back "e"
  // plus U+0301 without composing it.
  const LoadedLanguageCatalog catalog(TextMap{}, TextMap{{"Could not open {0}.", "{0} açılamadı."},
                                                         {"{0} was saved", "{0} kaydedildi"}});
  EXPECT_EQ(catalog.lookup(std::nullopt, "Could not open Cafe\u0301.txt."), "Cafe\u0301.txt açılamadı.");
  EXPECT_EQ(catalog.lookup(std::nullopt, "Cafe\u0301.txt was saved"), "Cafe\u0301.txt kaydedildi");
}

TEST(LoadedLanguageCatalogTests, DropsEmptyTranslationsAndUnusableTemplates) {
  const LoadedLanguageCatalog catalog(TextMap{{"Open", ""}, {"Close", "Schließen"}},
                                      TextMap{{"Empty {0} target", ""},
                                              {"No placeholder", "Kein Platzhalter"},
                                              {"{0} of {1}", "{0} von {1}"},
                                              {"x{0}", "y{0}"},
                                              {"{0}{1} items", "{0}{1} Elemente"}});
  // The entry with an empty translation is gone, so "Open" counts as untranslated instead of
  // showing a blank.
  EXPECT_EQ(catalog.strings(), (TextMap{{"Close", "Schließen"}}));
  EXPECT_EQ(catalog.lookup(std::nullopt, "Open"), std::nullopt);
  // Only "{0}{1} items" can be filed (by its last literal); "{0} of {1}" begins and ends with a placeholder.
  EXPECT_TRUE(catalog.byPrefix().empty());
  ASSERT_EQ(catalog.bySuffix().size(), 1u);
  EXPECT_EQ(catalog.bySuffix().begin()->first, "ems");
  EXPECT_EQ(catalog.lookup(std::nullopt, "3 of 4"), std::nullopt);
  // This template is filed but still can't answer: with nothing between the placeholders, there is
  // no telling where "12" should be split.
  EXPECT_EQ(catalog.lookup(std::nullopt, "12 items"), std::nullopt);
}

TEST(LoadedLanguageCatalogTests, FilesTemplatesByTwoOrThreeCharacters) {
  // Three characters are used where the literal has them and two otherwise: "Deleted " files under
  // "Del", "Go" under itself, " ago" under "ago".
  const LoadedLanguageCatalog catalog(
      TextMap{},
      TextMap{
          {"Deleted {0}", "A {0}"}, {"Go{0}", "B {0}"}, {"{0} ago", "C {0}"}, {"{0}ms", "D {0}"}, {"é{0}ü", "E {0}"}});
  std::vector<std::string> prefixes;
  for (const auto& [bucket, list] : catalog.byPrefix()) prefixes.push_back(bucket);
  std::vector<std::string> suffixes;
  for (const auto& [bucket, list] : catalog.bySuffix()) suffixes.push_back(bucket);
  EXPECT_EQ(prefixes, (std::vector<std::string>{"Del", "Go"}));
  EXPECT_EQ(suffixes, (std::vector<std::string>{"ago", "ms"}));

  EXPECT_EQ(catalog.lookup(std::nullopt, "Deleted x"), "A x");
  // "Gon" has no bucket, so the two-character one must be tried as well.
  EXPECT_EQ(catalog.lookup(std::nullopt, "Gone"), "B ne");
  EXPECT_EQ(catalog.lookup(std::nullopt, "5 min ago"), "C 5 min");
  EXPECT_EQ(catalog.lookup(std::nullopt, "250ms"), "D 250");
  // A template with a one-character literal on each side is never filed.
  EXPECT_EQ(catalog.lookup(std::nullopt, "éxü"), std::nullopt);
}

TEST(LoadedLanguageCatalogTests, TextsOfTwoCharactersUseOnlyExactStrings) {
  // "O{0}" has one literal character, below the minimum of two, and is dropped. "OK{0}" is usable
  // but needs a non-empty capture, hence at least three characters of text.
  const LoadedLanguageCatalog catalog(TextMap{{"OK", "Tamam"}}, TextMap{{"O{0}", "x{0}"}, {"OK{0}", "y{0}"}});
  EXPECT_EQ(catalog.lookup(std::nullopt, "OK"), "Tamam");
  EXPECT_EQ(catalog.lookup(std::nullopt, "On"), std::nullopt);
  EXPECT_EQ(catalog.lookup(std::nullopt, "OKs"), "ys");
}

TEST(LoadedLanguageCatalogTests, TheMostSpecificTemplateWins) {
  // All three share the bucket "Sav" and all fit "Saved 3 files". Their literals hold 3, 12 and 6
  // characters, and the one with the most wins.
  const LoadedLanguageCatalog catalog(
      TextMap{}, TextMap{{"Sav{0}", "generic {0}"}, {"Saved {0} files", "specific {0}"}, {"Saved {0}", "medium {0}"}});
  EXPECT_EQ(catalog.lookup(std::nullopt, "Saved 3 files"), "specific 3");
  EXPECT_EQ(catalog.lookup(std::nullopt, "Saved it"), "medium it");
  EXPECT_EQ(catalog.lookup(std::nullopt, "Saving"), "generic ing");
}

TEST(LoadedLanguageCatalogTests, PrefixBucketsComeBeforeSuffixBuckets) {
  // "Sync done now" fits both templates. The prefix side wins although its literal has 5
  // characters against 9, so length decides only within a side.
  const LoadedLanguageCatalog catalog(TextMap{}, TextMap{{"Sync {0}", "prefix {0}"}, {"{0} done now", "suffix {0}"}});
  EXPECT_EQ(catalog.lookup(std::nullopt, "Sync done now"), "prefix done now");
  EXPECT_EQ(catalog.lookup(std::nullopt, "Upload done now"), "suffix Upload");
}

TEST(LoadedLanguageCatalogTests, KeysMatchUnderCanonicalEquivalence) {
  const LoadedLanguageCatalog catalog(TextMap{{"Caf\u00e9", "Kaffee"}}, TextMap{});
  EXPECT_EQ(catalog.lookup(std::nullopt, "Cafe\u0301"), "Kaffee");
  // "unused" has no entry, so this answer can only come from the key.
  EXPECT_EQ(catalog.lookup("Cafe\u0301", "unused"), "Kaffee");
}

TEST(LoadedLanguageCatalogTests, TheSharedEmptyCatalogAnswersNothing) {
  const auto& empty = LoadedLanguageCatalog::empty();
  EXPECT_TRUE(empty->isEmpty());
  // Repeated calls must return the same object, not merely an equal one.
  EXPECT_EQ(empty.get(), LoadedLanguageCatalog::empty().get());
  EXPECT_EQ(empty->lookup("k", "Anything"), std::nullopt);
}

}  // namespace
}  // namespace tarn
