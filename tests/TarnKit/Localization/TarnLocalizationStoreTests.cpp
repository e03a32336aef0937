/*
 * Runs a fresh TarnLocalizationStore per test against pack files in a temporary home. A lookup
 * tries the custom overrides first; then English and Turkish come from the literals passed in, and
 * other languages from a catalog merged out of several folders, with the fallback parent,
 * templates and finally the English literal behind it. Catalogs are cached per language, so files
 * changed after a lookup count only once reloadCatalogs or registerSearchDirectory has emptied the
 * cache. loadJSONPack throws on a bad file, whereas bad files met in the folders are passed over.
 */
#include "TarnKit/Localization/TarnLocalizationStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "TarnKit/Localization/TarnLocalizationError.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using L = TarnLanguage;

class TarnLocalizationStoreTests : public testing::Test {
 protected:
  TarnLocalizationStoreTests() {
    // resources_ is read when the store asks for the folder, so a test can still reset it after
    // construction.
    store_.setResourcesLocator([this] { return resources_; });
  }

  std::string folder(const std::string& name) const { return home_.root().file(name); }
  // Dereferences resources_, so it must not be called once a test has reset it.
  std::string resourcesPacks() const { return *resources_ + "/Localizations"; }
  static std::string shared() { return TarnLocalizationStore::sharedSuiteLocalizationsDirectory(); }
  static std::string custom() { return TarnLocalizationStore::customLanguagePacksDirectory(); }

  static void write(const std::string& directory, const std::string& name, const std::string& text) {
    platform::FileIO::createDirectories(directory);
    platform::FileIO::writeFileAtomically(directory + "/" + name, text);
  }
  // Joins the texts without escaping, so neither argument may contain a quote or a backslash.
  static std::string flat(const std::string& en, const std::string& translation) {
    return R"({")" + en + R"(":")" + translation + R"("})";
  }

  // Looks up without a key. The default for tr is a marker: were the Turkish literal used for
  // another language, 'Türkçe' would turn up in the result.
  std::string text(std::string_view en, L language, std::string_view tr = "Türkçe") const {
    return store_.resolve(std::nullopt, en, tr, language);
  }

  strevio::test::ScopedHome home_;
  // Built from home_, which therefore has to be declared above it.
  std::optional<std::string> resources_ = home_.root().file("App/Resources");
  TarnLocalizationStore store_;
};

TEST_F(TarnLocalizationStoreTests, FolderLocationsFollowApplicationSupport) {
  EXPECT_EQ(shared(), platform::FilePaths::dataHome() + "/Veyra/Localizations");
  EXPECT_EQ(custom(), platform::FilePaths::dataHome() + "/Veyra/Localizations/Custom");
}

TEST_F(TarnLocalizationStoreTests, EnglishAndTurkishComeFromTheLiterals) {
  write(shared(), "en.json", flat("Open", "Not English"));
  write(shared(), "tr.json", flat("Open", "Paketten"));
  // Both packs on disk hold other texts and are ignored. An empty Turkish literal gives way to the
  // English one.
  EXPECT_EQ(text("Open", L::en), "Open");
  EXPECT_EQ(text("Open", L::tr, "Aç"), "Aç");
  EXPECT_EQ(text("Open", L::tr, ""), "Open");
}

TEST_F(TarnLocalizationStoreTests, OtherLanguagesUseTheirPackElseEnglish) {
  write(shared(), "de.json", flat("Open", "Öffnen"));
  EXPECT_EQ(text("Open", L::de), "Öffnen");
  // 'Close' is missing from the German pack, and Spanish has no pack at all; either way the
  // English literal answers.
  EXPECT_EQ(text("Close", L::de), "Close");
  EXPECT_EQ(text("Open", L::es), "Open");
  EXPECT_EQ(store_.string("menu.open", "Open", "Aç", L::de), "Öffnen");
}

TEST_F(TarnLocalizationStoreTests, RegionalLanguagesFallBackToTheirParent) {
  write(shared(), "pt-BR.json", flat("Open", "Abrir (BR)"));
  write(shared(), "zh-Hans.json",
        R"({"strings":{"Open":"打开"},"templates":{"Deleted {0} files":"已删除 {0} 个文件"}})");
  // pt-PT has no file yet, so its parent answers. For zhHant the parent supplies templates as well
  // as plain texts.
  EXPECT_EQ(text("Open", L::ptPT), "Abrir (BR)");
  EXPECT_EQ(text("Open", L::zhHant), "打开");
  EXPECT_EQ(text("Deleted 4 files", L::zhHant), "已删除 4 个文件");

  write(shared(), "pt-PT.json", flat("Open", "Abrir (PT)"));
  // The lookup above cached ptPT before pt-PT.json existed.
  store_.reloadCatalogs();
  EXPECT_EQ(text("Open", L::ptPT), "Abrir (PT)");
  EXPECT_EQ(text("Close", L::ptPT), "Close");
  // Only the two regional languages have a second catalog.
  write(shared(), "es.json", "{}");
  EXPECT_EQ(text("Open", L::ptBR), "Abrir (BR)");
  EXPECT_EQ(text("Open", L::es), "Open");
}

TEST_F(TarnLocalizationStoreTests, TheFolderNearestTheFrontWinsPerText) {
  const std::string older = folder("registered-older");
  const std::string newer = folder("registered-newer");
  // From A to E each letter is missing from one more folder, so the answers spell out the search
  // order: newer, older, custom, resources, shared.
  write(shared(), "de.json", R"({"A":"shared","B":"shared","C":"shared","D":"shared","E":"shared","F":"shared"})");
  write(resourcesPacks(), "de.json", R"({"A":"resources","B":"resources","C":"resources","D":"resources"})");
  write(custom(), "de.json", R"({"A":"custom","B":"custom","C":"custom","F":""})");
  write(older, "de.json", R"({"A":"older","B":"older"})");
  write(newer, "de.json", R"({"A":"newer"})");
  // A newly registered folder goes to the front, so the last one registered wins.
  store_.registerSearchDirectory(older);
  store_.registerSearchDirectory(newer);

  EXPECT_EQ(text("A", L::de), "newer");
  EXPECT_EQ(text("B", L::de), "older");
  EXPECT_EQ(text("C", L::de), "custom");
  EXPECT_EQ(text("D", L::de), "resources");
  EXPECT_EQ(text("E", L::de), "shared");
  // An empty value never hides the value of a folder further back.
  EXPECT_EQ(text("F", L::de), "shared");
}

TEST_F(TarnLocalizationStoreTests, FoldersGivenAtCreationKeepTheirOrder) {
  const std::string first = folder("first");
  const std::string second = folder("second");
  write(first, "fr.json", flat("Open", "first"));
  write(second, "fr.json", R"({"Open":"second","Close":"second"})");
  // Here the first folder given wins, the reverse of registering the two one after the other. The
  // fixture set its locator on store_ alone, so this store gets its own.
  TarnLocalizationStore store({first, second});
  store.setResourcesLocator([] { return std::nullopt; });
  EXPECT_EQ(store.resolve(std::nullopt, "Open", "", L::fr), "first");
  EXPECT_EQ(store.resolve(std::nullopt, "Close", "", L::fr), "second");
}

TEST_F(TarnLocalizationStoreTests, RegisteringAgainKeepsTheOrderButReloads) {
  const std::string a = folder("a");
  const std::string b = folder("b");
  write(a, "it.json", flat("Open", "from a"));
  write(b, "it.json", flat("Open", "from b"));
  store_.registerSearchDirectory(a);
  store_.registerSearchDirectory(b);
  EXPECT_EQ(text("Open", L::it), "from b");

  write(b, "it.json", flat("Open", "b changed"));
  EXPECT_EQ(text("Open", L::it), "from b");  // cached until the cache is emptied
  // The folder is already known. Were it moved to the front, the answer would be 'from a'; were
  // the cache kept, 'from b'. 'b changed' rules out both.
  store_.registerSearchDirectory(a);
  EXPECT_EQ(text("Open", L::it), "b changed");

  write(b, "it.json", flat("Open", "b again"));
  store_.reloadCatalogs();
  EXPECT_EQ(text("Open", L::it), "b again");
}

TEST_F(TarnLocalizationStoreTests, CompressedPacksThatCannotBeReadLeaveThePlainPackInCharge) {
  write(shared(), "de.json.lzfse", "definitely not lzfse");
  write(shared(), "de.json", flat("Open", "Öffnen"));
  EXPECT_EQ(text("Open", L::de), "Öffnen");

  // Starts with a real block kind, bvx2, so the failure comes from what follows it. With no plain
  // pack beside it, the English literal answers.
  write(shared(), "nl.json.lzfse", "bvx2 no real data");
  EXPECT_EQ(text("Open", L::nl), "Open");
}

// Streams of the format's reference encoder, with the plain packs they hold beside them.
std::string compressedFixture(const std::string& name) {
  return strevio::test::readFileOrEmpty(strevio::test::sourceDirectory() + "/tests/Platform/Compression/fixtures/" +
                                        name);
}

TEST_F(TarnLocalizationStoreTests, CompressedPacksAreReadAndWinOverThePlainPackBesideThem) {
  // de-10k: a bvx2 block; fr-small: an LZVN block; es-flat: a flat map.
  write(shared(), "de.json.lzfse", compressedFixture("de-10k.json.lzfse"));
  // Gives 'Save' another text, so the German answer tells which of the two files was used.
  write(shared(), "de.json", flat("Save", "from the plain pack"));
  write(shared(), "fr.json.lzfse", compressedFixture("fr-small.json.lzfse"));
  write(shared(), "es.json.lzfse", compressedFixture("es-flat.json.lzfse"));
  EXPECT_EQ(text("Save", L::de), "Sichern");
  EXPECT_EQ(text("Deleted 12 files", L::de), "12 Dateien gelöscht");
  EXPECT_EQ(text("Save", L::fr), "Enregistrer");
  EXPECT_EQ(text("Save", L::es), "Guardar");
}

TEST_F(TarnLocalizationStoreTests, ADamagedCompressedPackLeavesThePlainPackInCharge) {
  const std::vector<std::string> damaged = {"de-10k.json.damaged-flip-payload.lzfse",
                                            "de-10k.json.damaged-truncated-half.lzfse",
                                            "fr-small.json.damaged-bad-opcode.lzfse"};
  for (const std::string& name : damaged) {
    write(shared(), "de.json.lzfse", compressedFixture(name));
    write(shared(), "de.json", flat("Save", "Plain"));
    store_.reloadCatalogs();
    EXPECT_EQ(text("Save", L::de), "Plain") << name;
    // Without the plain pack the folder has nothing for the language.
    platform::FileIO::removeFile(shared() + "/de.json");
    // The German catalog is cached, so removing the file would go unnoticed without this.
    store_.reloadCatalogs();
    EXPECT_EQ(text("Save", L::de), "Save") << name;
  }
}

TEST_F(TarnLocalizationStoreTests, ACompressedCustomPackIsReadInAnyLetterCase) {
  store_.loadJSONPack(home_.root().write("override.JSON.LZFSE", compressedFixture("es-flat.json.lzfse")));
  EXPECT_EQ(text("Save", L::en), "Guardar");
  store_.loadJSONPack(home_.root().write("pack.json.Lzfse", compressedFixture("fr-small.json.lzfse")));
  EXPECT_EQ(text("Save", L::en), "Enregistrer");

  try {
    store_.loadJSONPack(home_.root().write("cut.json.lzfse", compressedFixture("fr-small.json.damaged-no-eos.lzfse")));
    // Reached when nothing was thrown; without it the test would pass silently.
    FAIL() << "expected an error";
  } catch (const TarnLocalizationError& error) {
    EXPECT_EQ(error.errorCase(), TarnLocalizationError::Case::decompressionFailed);
    EXPECT_STREQ(error.what(),
                 "The language pack 'cut.json.lzfse' couldn't be decompressed: the data ends before the end of the "
                 "stream (block at byte 298).");
  }
  EXPECT_EQ(text("Save", L::en), "Enregistrer");
}

TEST_F(TarnLocalizationStoreTests, BadFilesAreSkippedSilently) {
  write(shared(), "sv.json", flat("Open", "Öppna"));
  write(custom(), "sv.json", "{ broken");
  write(resourcesPacks(), "sv.json", R"({"Open": 5})");
  // A folder bearing the pack's file name exists but cannot be read as a file. The bad entries all
  // lie ahead of the shared folder in the search, so they are met before the valid pack.
  platform::FileIO::createDirectories(folder("dir") + "/sv.json");
  store_.registerSearchDirectory(folder("dir"));
  store_.registerSearchDirectory(folder("does-not-exist"));
  EXPECT_EQ(text("Open", L::sv), "Öppna");
}

TEST_F(TarnLocalizationStoreTests, ApplicationResourcesAreOptional) {
  write(shared(), "fi.json", flat("Open", "Avaa"));
  // The locator now answers nullopt, which leaves the resources folder out of the search.
  resources_.reset();
  EXPECT_EQ(text("Open", L::fi), "Avaa");
}

TEST_F(TarnLocalizationStoreTests, TemplatesTranslateTextsBuiltAtRunTime) {
  write(shared(), "de.json",
        R"({"templates":{"Deleted {0} files":"{0} Dateien gelöscht","{0} of {1}":"{0} von {1}"}})");
  // {0} captures 12 and is put into the German template. With nothing between the two spaces there
  // is no match, and '3 of 4' stays English although the pack has a template '{0} of {1}'.
  EXPECT_EQ(text("Deleted 12 files", L::de), "12 Dateien gelöscht");
  EXPECT_EQ(text("Deleted  files", L::de), "Deleted  files");
  EXPECT_EQ(text("3 of 4", L::de), "3 of 4");
}

TEST_F(TarnLocalizationStoreTests, CustomOverridesWinInEveryLanguage) {
  write(shared(), "de.json", flat("Open", "Öffnen"));
  const std::string file =
      home_.root().write("override.json", R"({"Open":"Custom open","menu.close":"Custom close","Save":""})");
  // An override can be found by the lookup key, as 'menu.close' is, or by the English text, as
  // 'Open' is. The empty value for 'Save' counts as absent.
  store_.loadJSONPack(file);
  EXPECT_EQ(text("Open", L::de), "Custom open");
  EXPECT_EQ(text("Open", L::en), "Custom open");
  EXPECT_EQ(text("Open", L::tr), "Custom open");
  EXPECT_EQ(store_.resolve("menu.close", "Close", "Kapat", L::en), "Custom close");
  EXPECT_EQ(text("Save", L::en), "Save");

  store_.clearCustomPack();
  EXPECT_EQ(text("Open", L::de), "Öffnen");
  EXPECT_EQ(text("Open", L::en), "Open");
}

TEST_F(TarnLocalizationStoreTests, CustomPackMayBeALanguagePack) {
  const std::string file =
      home_.root().write("pack.json", R"({"code":"de","isRTL":false,"strings":{"Open":"Aus dem Paket"},
        "templates":{"Deleted {0} files":"{0} weg"}})");
  // The boolean keeps this from being a flat map, so the pack's strings become the overrides. They
  // apply to Japanese although the code says de, and the templates are not used.
  store_.loadJSONPack(file);
  EXPECT_EQ(text("Open", L::ja), "Aus dem Paket");
  EXPECT_EQ(text("Deleted 3 files", L::en), "Deleted 3 files");
}

TEST_F(TarnLocalizationStoreTests, AFailedCustomPackLeavesThePreviousOverrides) {
  store_.loadJSONPack(home_.root().write("good.json", flat("Open", "Kept")));

  // A missing file surfaces as the platform's FileError; the two loads below have a file to read
  // but cannot use its content, which gives a TarnLocalizationError.
  EXPECT_THROW(store_.loadJSONPack(home_.root().file("missing.json")), platform::FileError);
  try {
    store_.loadJSONPack(home_.root().write("bad.json", R"({"isRTL":1})"));
    FAIL() << "expected an error";
  } catch (const TarnLocalizationError& error) {
    EXPECT_EQ(error.errorCase(), TarnLocalizationError::Case::invalidPack);
    EXPECT_STREQ(error.what(), "The language pack 'bad.json' is not a valid language pack.");
  }
  try {
    // The block kind is read from the first four bytes, hence 'garb' in the message.
    store_.loadJSONPack(home_.root().write("packed.json.lzfse", "garbage"));
    FAIL() << "expected an error";
  } catch (const TarnLocalizationError& error) {
    EXPECT_EQ(error.errorCase(), TarnLocalizationError::Case::decompressionFailed);
    EXPECT_STREQ(error.what(),
                 "The language pack 'packed.json.lzfse' couldn't be decompressed: the block kind 'garb' is unknown "
                 "(block at byte 0).");
  }
  // After three failed loads the first overrides are still in force, so a load may replace them
  // only once the new file has been read and decoded.
  EXPECT_EQ(text("Open", L::en), "Kept");
}

TEST_F(TarnLocalizationStoreTests, ALoadOverlappingACacheResetIsNotKept) {
  write(shared(), "ro.json", flat("Open", "Deschide"));
  int locatorCalls = 0;
  // Calls back into the store in the middle of a load, so the store must not hold a non-recursive
  // lock while it asks the locator.
  store_.setResourcesLocator([&]() -> std::optional<std::string> {
    // The first load is overtaken by a reset while it reads the folders.
    if (++locatorCalls == 1) store_.reloadCatalogs();
    return std::nullopt;
  });
  // The overtaken load still answers this call but is not cached. The second call therefore builds
  // the catalog again, which is locator call 2, and the third finds that one in the cache.
  EXPECT_EQ(text("Open", L::ro), "Deschide");
  EXPECT_EQ(text("Open", L::ro), "Deschide");
  EXPECT_EQ(locatorCalls, 2);
  EXPECT_EQ(text("Open", L::ro), "Deschide");
  EXPECT_EQ(locatorCalls, 2);
}

TEST_F(TarnLocalizationStoreTests, PreloadingBuildsTheCatalogOnce) {
  write(shared(), "ko.json", flat("Open", "열기"));
  int locatorCalls = 0;
  // The locator is asked once per catalog build, so its count is the number of builds.
  store_.setResourcesLocator([&]() -> std::optional<std::string> {
    ++locatorCalls;
    return std::nullopt;
  });
  store_.preloadIfNeeded(L::en);
  store_.preloadIfNeeded(L::tr);
  EXPECT_EQ(locatorCalls, 0);
  store_.preloadIfNeeded(L::ko);
  store_.preloadIfNeeded(L::ko);
  EXPECT_EQ(text("Open", L::ko), "열기");
  EXPECT_EQ(locatorCalls, 1);
  // Languages without packs are cached too.
  store_.preloadIfNeeded(L::hr);
  // hr has no pack in any folder; its empty catalog comes from the preload, so this lookup causes
  // no further build.
  EXPECT_EQ(text("Open", L::hr), "Open");
  EXPECT_EQ(locatorCalls, 2);
}

TEST_F(TarnLocalizationStoreTests, ResolvesFromManyThreadsWhileCachesReset) {
  write(shared(), "pl.json",
        R"({"strings":{"Open":"Otwórz"},"templates":{"Deleted {0} files":"Usunięto {0} plików"}})");
  // Raised by the readers and checked once, after they have all been joined.
  std::atomic<bool> wrong{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (text("Open", L::pl) != "Otwórz") wrong = true;
        if (text("Deleted " + std::to_string(i) + " files", L::pl) != "Usunięto " + std::to_string(i) + " plików") {
          wrong = true;
        }
      }
    });
  }
  for (int i = 0; i < 50; ++i) {
    store_.reloadCatalogs();
    // The first round adds the folder and the later ones just empty the cache again. No such
    // folder was created, so the expected answers stay the same.
    store_.registerSearchDirectory(folder("extra"));
  }
  // The readers hold references to the test's locals and the fixture, so they must end before the
  // test does.
  for (auto& reader : readers) reader.join();
  EXPECT_FALSE(wrong.load());
}

}  // namespace
}  // namespace tarn
