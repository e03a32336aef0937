/*
 * Pins the closed set of subtitle formats and the ways to reach one: by raw value, by file
 * extension and from JSON. Raw values and JSON must match exactly, while detection from a file
 * name ignores case and knows extra extensions. Whichever way a format was obtained, it must
 * compare and hash the same.
 */
#include "StrevioCore/Models/SubtitleFormat.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/Json/JsonReader.h"
#include "Platform/Url/Url.h"

namespace strevio {
namespace {

TEST(SubtitleFormat, CasesRawValuesAndBadgesInDeclarationOrder) {
  const auto& cases = SubtitleFormat::allCases();
  ASSERT_EQ(cases.size(), 4u);
  // Both arrays run parallel to allCases(), so reordering the formats breaks the test; the fatal
  // size check above keeps the index inside them. The badge is not simply the raw value in
  // capitals: generated shows AI.
  const char* raw[] = {"srt", "vtt", "ass", "generated"};
  const char* badges[] = {"SRT", "VTT", "ASS", "AI"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].rawValue(), raw[i]);
    EXPECT_EQ(cases[i].displayBadge(), badges[i]);
    EXPECT_EQ(SubtitleFormat::fromRawValue(raw[i]), cases[i]);
  }
  EXPECT_EQ(cases[0], SubtitleFormat::srt);
  EXPECT_EQ(cases[3], SubtitleFormat::generated);
}

TEST(SubtitleFormat, RawValueIsCaseSensitive) {
  EXPECT_FALSE(SubtitleFormat::fromRawValue("SRT"));
  EXPECT_FALSE(SubtitleFormat::fromRawValue("webvtt"));
  EXPECT_FALSE(SubtitleFormat::fromRawValue(""));
}

TEST(SubtitleFormat, DetectFromExtension) {
  struct Row {
    const char* path;
    std::optional<SubtitleFormat> expected;
  };
  // The last extension decides, so a.en.srt is srt. WebVTT and SSA are further names for vtt and
  // ass. The word generated is a valid raw value but no file extension, so it is not detected.
  const Row rows[] = {
      {"/m/a.srt", SubtitleFormat::srt},    {"/m/a.SRT", SubtitleFormat::srt},    {"/m/a.vtt", SubtitleFormat::vtt},
      {"/m/a.WebVTT", SubtitleFormat::vtt}, {"/m/a.webvtt", SubtitleFormat::vtt}, {"/m/a.ass", SubtitleFormat::ass},
      {"/m/a.SSA", SubtitleFormat::ass},    {"/m/a.en.srt", SubtitleFormat::srt}, {"/m/a.txt", std::nullopt},
      {"/m/noextension", std::nullopt},     {"/m/a.generated", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SubtitleFormat::detect(platform::Url::fileURL(row.path)), row.expected) << row.path;
  }
}

TEST(SubtitleFormat, JsonIsTheRawValueString) {
  for (SubtitleFormat format : SubtitleFormat::allCases()) {
    EXPECT_EQ(format.toJson(), nlohmann::json(std::string(format.rawValue())));
    EXPECT_EQ(SubtitleFormat::fromJson(format.toJson()), format);
  }
  // Capitals are refused here although the extension .SRT is detected, because JSON goes by the
  // raw value.
  EXPECT_THROW(SubtitleFormat::fromJson(nlohmann::json("SRT")), platform::JsonDecodingError);
  EXPECT_THROW(SubtitleFormat::fromJson(nlohmann::json(1)), platform::JsonDecodingError);
}

TEST(SubtitleFormat, WorksAsAHashKey) {
  std::unordered_set<SubtitleFormat> set;
  // A successful insert for each format shows that no two of them compare equal.
  for (SubtitleFormat format : SubtitleFormat::allCases()) EXPECT_TRUE(set.insert(format).second) << format.rawValue();
  // Equal values, however they were made, are the same key.
  for (SubtitleFormat format : SubtitleFormat::allCases()) {
    EXPECT_FALSE(set.insert(*SubtitleFormat::fromRawValue(format.rawValue())).second) << format.rawValue();
    EXPECT_EQ(std::hash<SubtitleFormat>{}(format),
              std::hash<SubtitleFormat>{}(SubtitleFormat::fromJson(format.toJson())));
  }
  EXPECT_EQ(set.size(), 4u);
  EXPECT_EQ(set.count(*SubtitleFormat::detect(platform::Url::fileURL("/m/a.WebVTT"))), 1u);
  set.erase(SubtitleFormat::vtt);
  EXPECT_EQ(set.count(SubtitleFormat::vtt), 0u);
  EXPECT_EQ(set.count(SubtitleFormat::srt), 1u);
  // The four values spread over four hashes.
  std::unordered_set<std::size_t> hashes;
  // The standard lets unequal keys share a hash; this test asks for more and expects four distinct
  // ones.
  for (SubtitleFormat format : SubtitleFormat::allCases()) hashes.insert(std::hash<SubtitleFormat>{}(format));
  EXPECT_EQ(hashes.size(), 4u);
}

}  // namespace
}  // namespace strevio
