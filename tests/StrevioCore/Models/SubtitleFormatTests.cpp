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
  EXPECT_THROW(SubtitleFormat::fromJson(nlohmann::json("SRT")), platform::JsonDecodingError);
  EXPECT_THROW(SubtitleFormat::fromJson(nlohmann::json(1)), platform::JsonDecodingError);
}

TEST(SubtitleFormat, HashesByRawValue) {
  std::unordered_set<SubtitleFormat> set(SubtitleFormat::allCases().begin(), SubtitleFormat::allCases().end());
  EXPECT_EQ(set.size(), 4u);
  EXPECT_EQ(std::hash<SubtitleFormat>{}(SubtitleFormat::vtt), std::hash<std::string_view>{}("vtt"));
}

}  // namespace
}  // namespace strevio
