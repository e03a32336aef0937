/*
 * Checks the fixed list of aspect ratio presets and the raw strings used to store them in JSON.
 * One table ties each preset to its raw value, label and ratio, and a second test confirms that
 * near misses are rejected.
 */
#include "StrevioCore/Models/VideoAspectRatioPreset.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

TEST(VideoAspectRatioPreset, Table) {
  struct Row {
    VideoAspectRatioPreset preset;
    const char* rawValue;
    const char* shortLabel;
    std::optional<double> ratio;
  };
  // Row order must match allCases(), since both are indexed together. The auto and fill presets
  // have no numeric ratio. Ratios are compared exactly, and the 21:9 literal is the double nearest
  // to 7/3.
  const Row rows[] = {
      {VideoAspectRatioPreset::auto_, "auto", "Auto", std::nullopt},
      {VideoAspectRatioPreset::fill, "fill", "Fill", std::nullopt},
      {VideoAspectRatioPreset::ratio16x9, "ratio16x9", "16:9", 16.0 / 9.0},
      {VideoAspectRatioPreset::ratio4x3, "ratio4x3", "4:3", 4.0 / 3.0},
      {VideoAspectRatioPreset::ratio21x9, "ratio21x9", "21:9", 2.3333333333333335},
      {VideoAspectRatioPreset::ratio1x1, "ratio1x1", "1:1", 1.0},
  };
  ASSERT_EQ(VideoAspectRatioPreset::allCases().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(VideoAspectRatioPreset::allCases()[i], row.preset);
    EXPECT_EQ(row.preset.rawValue(), row.rawValue);
    EXPECT_EQ(row.preset.id(), row.rawValue);
    EXPECT_EQ(row.preset.shortLabel(), row.shortLabel);
    EXPECT_EQ(row.preset.numericRatio(), row.ratio) << row.rawValue;
    EXPECT_EQ(VideoAspectRatioPreset::fromJson(row.preset.toJson()), row.preset);
  }
}

TEST(VideoAspectRatioPreset, OnlyExactRawValues) {
  // Lookup is case-sensitive and does not accept short labels such as "Auto" or "16:9".
  for (const char* text : {"Auto", "AUTO", "16:9", "ratio16X9", ""}) {
    EXPECT_FALSE(VideoAspectRatioPreset::fromRawValue(text).has_value()) << text;
  }
  EXPECT_THROW(VideoAspectRatioPreset::fromJson(nlohmann::json(1)), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
