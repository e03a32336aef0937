#include "TarnKit/Localization/CompiledTemplate.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(CompiledTemplateTests, CompilesPlaceholdersInAscendingOrder) {
  struct Row {
    std::string_view source;
    std::vector<std::string> literals;
    int64_t count;
    int64_t weight;
  };
  const std::vector<Row> rows = {
      {"Deleted {0} files", {"Deleted ", " files"}, 1, 14},
      {"{0} of {1}", {"", " of ", ""}, 2, 4},
      {"{0}{1} items", {"", "", " items"}, 2, 6},
      {"Copied {0} of {1} to {2}.", {"Copied ", " of ", " to ", "."}, 3, 16},
      // {1} before {0} is ordinary text; the scan stops at the first number that does not follow.
      {"{1} then {0}", {"{1} then ", ""}, 1, 9},
      {"{0} and {2}", {"", " and {2}"}, 1, 8},
      {"Größe {0} ✓", {"Größe ", " ✓"}, 1, 8},
      {"{0}{0}", {"", "{0}"}, 1, 3},
  };
  for (const Row& row : rows) {
    auto compiled = CompiledTemplate::compile(row.source, "t");
    ASSERT_TRUE(compiled) << row.source;
    EXPECT_EQ(compiled->sourceLiterals(), row.literals) << row.source;
    EXPECT_EQ(compiled->placeholderCount(), row.count) << row.source;
    EXPECT_EQ(compiled->literalWeight(), row.weight) << row.source;
    EXPECT_EQ(compiled->targetTemplate(), "t");
  }
}

TEST(CompiledTemplateTests, RejectsSourcesWithoutPlaceholderZeroOrWithTooLittleText) {
  for (std::string_view source :
       {"No placeholder", "{1} only", "{ 0}", "{00}", "{0}", "{0}{1}", "x{0}", "{0}!", "{0}é{1}"}) {
    EXPECT_FALSE(CompiledTemplate::compile(source, "target")) << source;
  }
  // Two characters are enough.
  EXPECT_TRUE(CompiledTemplate::compile("{0}ab", "t"));
  EXPECT_TRUE(CompiledTemplate::compile("a{0}b", "t"));
}

TEST(CompiledTemplateTests, AppliesToEnglishTextsBuiltAtRunTime) {
  struct Row {
    std::string_view source;
    std::string_view target;
    std::string_view english;
    std::optional<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"Deleted {0} files", "{0} Dateien gelöscht", "Deleted 12 files", "12 Dateien gelöscht"},
      {"Deleted {0} files", "{0} Dateien gelöscht", "Deleted  files", std::nullopt},
      {"Deleted {0} files", "{0} Dateien gelöscht", "Deleted files", std::nullopt},
      {"Deleted {0} files", "{0} Dateien gelöscht", "deleted 12 files", std::nullopt},
      {"Copied {0} of {1}", "{1} kopiert: {0}", "Copied 3 of 10", "10 kopiert: 3"},
      {"Copied {0} of {1}", "{1} kopiert: {0}", "Copied 3 of ", std::nullopt},
      {"Copied {0} of {1}", "{1} kopiert: {0}", "Copied  of 10", std::nullopt},
      // The first occurrence of a middle literal ends the capture.
      {"Copied {0} of {1}", "[{0}|{1}]", "Copied a of b of c", "[a|b of c]"},
      {"Moved {0} to {1}.", "{0} -> {1}", "Moved a.txt to /tmp/x.", "a.txt -> /tmp/x"},
      // The prefix and the suffix may not overlap.
      {"ab{0}ba", "x{0}", "aba", std::nullopt},
      {"ab{0}ba", "x{0}", "ab-ba", "x-"},
      // Adjacent placeholders never apply.
      {"{0}{1} items", "{0}/{1}", "12 items", std::nullopt},
      // Placeholders may repeat in the target; unknown ones stay.
      {"Hi {0}!", "{0}, {0}! {1} {01}", "Hi Ana!", "Ana, Ana! {1} {01}"},
      // A capture that holds placeholder text is put in as it is.
      {"Open {0} in {1}", "{1}: {0}", "Open {1}.txt in Docs", "Docs: {1}.txt"},
      {"Open {0} in {1}", "{0} / {1}", "Open a in {0}", "a / {0}"},
  };
  for (const Row& row : rows) {
    auto compiled = CompiledTemplate::compile(row.source, row.target);
    ASSERT_TRUE(compiled) << row.source;
    EXPECT_EQ(compiled->apply(row.english), row.expected) << row.source << " <- " << row.english;
  }
}

TEST(CompiledTemplateTests, CountsAndMatchesUserPerceivedCharacters) {
  // "e" + U+20DD (no precomposed form) is one character; a literal that ends inside it does not match.
  auto accent = CompiledTemplate::compile("Cafe{0}", "K{0}");
  ASSERT_TRUE(accent);
  EXPECT_EQ(accent->apply("Cafe\u20dd noir"), std::nullopt);
  EXPECT_EQ(accent->apply("Cafe\u0301 noir"), std::nullopt);
  EXPECT_EQ(accent->apply("Cafe noir"), "K noir");

  // Canonically equivalent spellings match each other.
  auto composed = CompiledTemplate::compile("Caf\u00e9 {0}", "Kafe {0}");
  ASSERT_TRUE(composed);
  EXPECT_EQ(composed->apply("Cafe\u0301 noir"), "Kafe noir");

  // A family emoji is one character: the weight bound counts it once.
  auto emoji = CompiledTemplate::compile("👨‍👩‍👧{0}!", "{0}");
  ASSERT_TRUE(emoji);
  EXPECT_EQ(emoji->literalWeight(), 2);
  EXPECT_EQ(emoji->apply("👨‍👩‍👧 hi!"), " hi");
  EXPECT_EQ(emoji->apply("👨‍👩‍👧!"), std::nullopt);

  // A middle literal must stand on character boundaries of the text.
  auto middle = CompiledTemplate::compile("x{0}👍{1}y", "{0}|{1}");
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->apply("xa👍🏽b👍cy"), "a👍🏽b|c");
}

TEST(CompiledTemplateTests, CapturesKeepTheSpellingOfTheGivenText) {
  struct Row {
    std::string_view source;
    std::string_view target;
    std::string_view english;
    std::string expected;
  };
  const std::vector<Row> rows = {
      // A decomposed file name stays decomposed.
      {"Opened {0}.", "{0} geöffnet.", "Opened Cafe\u0301.txt.", "Cafe\u0301.txt geöffnet."},
      // A decomposed literal matches a composed source and the captures around it keep their form.
      {"Caf\u00e9 {0} and {1}", "{1} / {0}", "Cafe\u0301 e\u0301 and \u00e9", "\u00e9 / e\u0301"},
      {"Moved {0} to {1}", "{0} -> {1}", "Moved A\u030a.mkv to /srv/\u212b", "A\u030a.mkv -> /srv/\u212b"},
      // Marks in a non-canonical order keep their order.
      {"Saved {0}", "Gespeichert: {0}", "Saved q\u0301\u0323.srt", "Gespeichert: q\u0301\u0323.srt"},
      // Text that is canonical already is copied as it is.
      {"Saved {0}", "Gespeichert: {0}", "Saved Caf\u00e9.srt", "Gespeichert: Caf\u00e9.srt"},
  };
  for (const Row& row : rows) {
    auto compiled = CompiledTemplate::compile(row.source, row.target);
    ASSERT_TRUE(compiled) << row.source;
    EXPECT_EQ(compiled->apply(row.english), row.expected) << row.english;
  }
}

}  // namespace
}  // namespace tarn
