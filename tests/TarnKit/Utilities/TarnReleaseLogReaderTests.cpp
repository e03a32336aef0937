/*
 * Checks the reader for release logs stored as one JSON object per line, and the record type it
 * fills. Text is split into lines, each readable object becomes a record with defaults for missing
 * keys, and the result comes back in reverse file order, optionally filtered by app name. Loading
 * from a file or a bundle ends in the same records, with an empty list where there is nothing to
 * read. The record tests cover the choice of localized text, the identifier and the short date.
 */
#include "TarnKit/Utilities/TarnReleaseLogReader.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Bundle/PropertyList.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Utilities/TarnReleaseLogRecord.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

// Reduces records to "app@version", so that one comparison checks which lines survived and in what
// order.
std::vector<std::string> appsOf(const std::vector<TarnReleaseLogRecord>& records) {
  std::vector<std::string> out;
  for (const auto& record : records) out.push_back(record.app + "@" + record.toVersion);
  return out;
}

// An object without keys is a valid record, equal to a default-constructed one. The defaults are
// spelled out below because comparing with the default record alone would not notice a changed
// default.
TEST(TarnReleaseLogReaderTests, EmptyObjectTakesTheDefaults) {
  const auto records = TarnReleaseLogReader::parse("{}\n");
  ASSERT_EQ(records.size(), 1u);
  const TarnReleaseLogRecord& record = records[0];
  EXPECT_EQ(record, TarnReleaseLogRecord{});
  EXPECT_EQ(record.app, "");
  EXPECT_EQ(record.fromVersion, "0.0.0");
  EXPECT_EQ(record.toVersion, "1.0.0");
  EXPECT_EQ(record.fromBuild, 0);
  EXPECT_EQ(record.toBuild, 100);
  EXPECT_EQ(record.bumpKind, "patch");
  EXPECT_EQ(record.section, "Changed");
  EXPECT_EQ(record.summary, "");
  EXPECT_TRUE(record.details.empty());
  EXPECT_TRUE(record.summaryI18n.empty());
  EXPECT_TRUE(record.detailsI18n.empty());
  EXPECT_EQ(record.gitCommit, "");
}

// A null counts as a missing key and takes the default, whereas a value of the wrong type costs
// the whole line. The second line has no final newline and is still read.
TEST(TarnReleaseLogReaderTests, ReadsEveryKeyAndNullsAsMissing) {
  const auto records = TarnReleaseLogReader::parse(
      R"({"timestamp":"2024-05-01T10:00:00Z","app":"Strevio","fromVersion":"1.1.0","toVersion":"1.2.0",)"
      R"("fromBuild":110,"toBuild":120,"bumpKind":"minor","section":"Added","summary":"New","details":["a","b"],)"
      R"("summary_i18n":{"tr":"Yeni"},"details_i18n":{"tr":["x"]},"gitCommit":"abc123","extra":[1]})"
      "\n"
      R"({"toBuild":null,"section":null})");
  ASSERT_EQ(records.size(), 2u);
  // The last line of the text comes first in the result, so index 0 is the object with the nulls.
  EXPECT_EQ(records[0].toBuild, 100);
  EXPECT_EQ(records[0].section, "Changed");
  const TarnReleaseLogRecord expected{
      "2024-05-01T10:00:00Z", "Strevio",       "1.1.0", "1.2.0", 110, 120, "minor", "Added", "New", {"a", "b"},
      {{"tr", "Yeni"}},       {{"tr", {"x"}}}, "abc123"};
  EXPECT_EQ(records[1], expected);
  EXPECT_EQ(TarnReleaseLogRecord::fromJson(expected.toJson()), expected);
  // The unknown key "extra" is not carried over, so exactly the 13 known keys are written. The two
  // translation keys use an underscore, unlike the camel case of the others.
  EXPECT_EQ(expected.toJson().size(), 13u);
  EXPECT_TRUE(expected.toJson().contains("summary_i18n"));
  EXPECT_TRUE(expected.toJson().contains("details_i18n"));
}

// One bad line is dropped without affecting its neighbours. Here that means text that is not JSON,
// an array, wrong types at the top level or inside lists and maps, two objects on one line, and a
// blank line. The last line shows that CR LF endings are accepted.
TEST(TarnReleaseLogReaderTests, SkipsUnreadableLines) {
  const std::string text =
      "{\"app\":\"a\",\"toVersion\":\"1\"}\n"
      "not json\n"
      "[1,2]\n"
      "{\"app\":\"b\",\"toBuild\":\"120\"}\n"
      "{\"app\":\"c\",\"details\":[\"x\",2]}\n"
      "{\"app\":\"d\",\"summary_i18n\":{\"en\":1}}\n"
      "{\"app\":\"e\",\"details_i18n\":{\"en\":\"x\"}}\n"
      "{\"app\":\"f\"} {\"app\":\"g\"}\n"
      "\n"
      "{\"app\":\"h\",\"toVersion\":\"2\"}\r\n";
  EXPECT_EQ(appsOf(TarnReleaseLogReader::parse(text)), (std::vector<std::string>{"h@2", "a@1"}));
  EXPECT_TRUE(TarnReleaseLogReader::parse("").empty());
  // The byte 0xff cannot occur in UTF-8, so the line is skipped instead of yielding a damaged
  // name.
  EXPECT_TRUE(TarnReleaseLogReader::parse("{\"app\":\"\xff\"}\n").empty());
}

// Timestamps play no part in the order: the 2030 entry stands first in the file and so comes out
// last. The filter compares the whole name, so "strev" matches nothing, and the record with an
// empty app passes only when no filter is given.
TEST(TarnReleaseLogReaderTests, FileOrderDecidesAndTheFilterIgnoresCase) {
  const std::string text =
      "{\"app\":\"Strevio\",\"toVersion\":\"A\",\"timestamp\":\"2030-01-01\"}\n"
      "{\"app\":\"\",\"toVersion\":\"B\"}\n"
      "{\"app\":\"STREVIO\",\"toVersion\":\"C\",\"timestamp\":\"2020-01-01\"}\n"
      "{\"app\":\"Other\",\"toVersion\":\"D\"}\n";
  EXPECT_EQ(appsOf(TarnReleaseLogReader::parse(text)),
            (std::vector<std::string>{"Other@D", "STREVIO@C", "@B", "Strevio@A"}));
  EXPECT_EQ(appsOf(TarnReleaseLogReader::parse(text, "strevio")), (std::vector<std::string>{"STREVIO@C", "Strevio@A"}));
  EXPECT_TRUE(TarnReleaseLogReader::parse(text, "strev").empty());
}

TEST(TarnReleaseLogReaderTests, LoadsFilesAndBundledResources) {
  strevio::test::TemporaryDirectory folder;
  const std::string line = "{\"app\":\"Strevio\",\"toVersion\":\"1.2.0\"}\n";
  EXPECT_EQ(TarnReleaseLogReader::load(folder.write("log.jsonl", line)).size(), 1u);
  // A missing file and a folder both give an empty list, not an exception.
  EXPECT_TRUE(TarnReleaseLogReader::load(folder.file("missing.jsonl")).empty());
  EXPECT_TRUE(TarnReleaseLogReader::load(folder.path()).empty());

  const platform::PlistDictionary info{{"CFBundleIdentifier", "com.veyra.strevio"}};
  folder.write("Strevio.app/Contents/Info.plist", platform::PropertyList::serialize(platform::PlistValue(info)));
  folder.write("Strevio.app/Contents/Resources/release-log.jsonl", line);
  const auto bundle = platform::Bundle::forExecutable(folder.write("Strevio.app/Contents/MacOS/strevio", ""));
  // The filter is lower case while the record's name is capitalized, so the case-insensitive match
  // also holds for bundled logs.
  EXPECT_EQ(appsOf(TarnReleaseLogReader::loadBundled("strevio", bundle)), (std::vector<std::string>{"Strevio@1.2.0"}));
  EXPECT_TRUE(TarnReleaseLogReader::loadBundled("other", bundle).empty());

  // This executable lies outside an app folder and has no log resource beside it, which must also
  // end in an empty list.
  const auto tool = platform::Bundle::forExecutable(folder.write("tool/strevio", ""));
  EXPECT_TRUE(TarnReleaseLogReader::loadBundled(std::nullopt, tool).empty());
}

// The lookup tries the language itself, then a related variant (pt-BR for pt-PT, zh-Hans for
// zh-Hant), then English, then the plain text. An empty translation counts as missing, so pt-PT
// moves on to "brasil". Summary and details are resolved separately: German has its own summary
// but takes the English details.
TEST(TarnReleaseLogReaderTests, LocalizedTextsFollowTheFallbackChain) {
  TarnReleaseLogRecord record;
  record.summary = "plain";
  record.details = {"plain detail"};
  record.summaryI18n = {{"pt-BR", "brasil"}, {"en", "english"}, {"pt-PT", ""}, {"de", "deutsch"}};
  record.detailsI18n = {{"pt-BR", {"brasil"}}, {"en", {"english"}}, {"pt-PT", {}}};

  const struct {
    TarnLanguage language;
    const char* summary;
    std::vector<std::string> details;
  } rows[] = {
      {TarnLanguage::ptPT, "brasil", {"brasil"}},     {TarnLanguage::ptBR, "brasil", {"brasil"}},
      {TarnLanguage::de, "deutsch", {"english"}},     {TarnLanguage::tr, "english", {"english"}},
      {TarnLanguage::zhHant, "english", {"english"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(record.localizedSummary(row.language), row.summary) << row.language.rawValue();
    EXPECT_EQ(record.localizedDetails(row.language), row.details) << row.language.rawValue();
  }

  // With no translations at all, the chain ends at the plain fields.
  TarnReleaseLogRecord bare;
  bare.summary = "plain";
  bare.details = {"plain detail"};
  EXPECT_EQ(bare.localizedSummary(TarnLanguage::tr), "plain");
  EXPECT_EQ(bare.localizedDetails(TarnLanguage::tr), (std::vector<std::string>{"plain detail"}));

  TarnReleaseLogRecord chinese;
  // The related script wins over English, although both are present.
  chinese.summaryI18n = {{"zh-Hans", "简体"}, {"en", "english"}};
  EXPECT_EQ(chinese.localizedSummary(TarnLanguage::zhHant), "简体");
}

TEST(TarnReleaseLogReaderTests, IdentifierAndShortDate) {
  TarnReleaseLogRecord record;
  record.timestamp = "2024-05-01T10:00:00Z";
  record.app = "Strevio";
  record.toVersion = "1.2.0";
  record.toBuild = 120;
  // The identifier joins timestamp, app, target version and target build, so records that agree in
  // all four share one identifier.
  EXPECT_EQ(record.id(), "2024-05-01T10:00:00Z-Strevio-1.2.0-120");
  EXPECT_EQ(record.shortDate(), "2024-05-01");
  // The short date is the first ten characters of the timestamp; a shorter timestamp is returned
  // whole, without padding or error.
  record.timestamp = "2024-05";
  EXPECT_EQ(record.shortDate(), "2024-05");
}

}  // namespace
}  // namespace tarn
