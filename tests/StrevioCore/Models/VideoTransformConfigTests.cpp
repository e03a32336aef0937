/*
 * Checks the rotation, flip, zoom and aspect settings applied to a video. The constructor and
 * clamped() snap rotation to a quarter turn and limit zoom, but decoding keeps raw numbers, so a
 * decoded config may hold values outside those rules until clamped() is called.
 * rotateClockwise90() must therefore accept any stored angle. Decoding is strict: all five keys
 * have to be present with the right type.
 */
#include "StrevioCore/Models/VideoTransformConfig.h"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(VideoTransformConfig, Neutral) {
  const VideoTransformConfig& neutral = VideoTransformConfig::neutral();
  EXPECT_EQ(neutral.rotationDegrees, 0);
  EXPECT_FALSE(neutral.flipHorizontal);
  EXPECT_FALSE(neutral.flipVertical);
  EXPECT_EQ(neutral.zoom, 1);
  EXPECT_EQ(neutral.aspectPreset, VideoAspectRatioPreset::auto_);
  EXPECT_TRUE(neutral.isDefault());
  EXPECT_EQ(VideoTransformConfig::zoomRange, (ClosedRange{1, 3}));
}

TEST(VideoTransformConfig, RotationSanitising) {
  struct Row {
    int64_t input, expected;
  };
  // Angles are wrapped into 0 to 359 and then rounded to the nearest quarter turn, halves going
  // up: -45 becomes 315, then 360, which is 0, while -46 becomes 314 and gives 270. Wrapping must
  // come first, because adding to kMax would overflow; kMax leaves remainder 7 and so rounds to 0.
  const Row rows[] = {
      {0, 0},     {44, 0},  {45, 90},   {134, 90}, {135, 180}, {225, 270}, {315, 0},  {359, 0}, {450, 90},
      {-90, 270}, {-45, 0}, {-46, 270}, {720, 0},  {-720, 0},  {kMax, 0},  {kMin, 0}, {400, 0}, {405, 90},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(VideoTransformConfig(row.input, false, false, 1, VideoAspectRatioPreset::auto_).rotationDegrees,
              row.expected)
        << row.input;
  }
}

TEST(VideoTransformConfig, ZoomSanitising) {
  struct Row {
    double input, expected;
  };
  // NaN and both infinities reset to 1, so positive infinity does not end up at the upper bound 3
  // as 7 does.
  const Row rows[] = {{0.5, 1}, {7, 3}, {kNaN, 1}, {kInf, 1}, {-kInf, 1}, {2.5, 2.5}};
  for (const auto& row : rows) {
    EXPECT_EQ(VideoTransformConfig(0, true, true, row.input, VideoAspectRatioPreset::fill).zoom, row.expected)
        << row.input;
  }
}

TEST(VideoTransformConfig, RotateClockwise) {
  VideoTransformConfig config = VideoTransformConfig::neutral();
  const int64_t expected[] = {90, 180, 270, 0, 90};
  for (const int64_t degrees : expected) {
    config.rotateClockwise90();
    EXPECT_EQ(config.rotationDegrees, degrees);
  }
  // An unsanitised decoded value is stepped without normalising, and never overflows.
  config.rotationDegrees = 45;
  config.rotateClockwise90();
  EXPECT_EQ(config.rotationDegrees, 135);
  // The remainder keeps the sign: -400 + 90 = -310, not 50.
  config.rotationDegrees = -400;
  config.rotateClockwise90();
  EXPECT_EQ(config.rotationDegrees, -310);
  config.rotationDegrees = kMax;
  config.rotateClockwise90();
  // kMax has to be reduced before adding, since kMax + 90 overflows: 7 + 90 = 97.
  EXPECT_EQ(config.rotationDegrees, (kMax % 360 + 90) % 360);
  config.rotationDegrees = kMin;
  config.rotateClockwise90();
  // Here the addition comes first and cannot overflow, giving -278. Reducing kMin first would
  // leave -8 and yield 82, so the two ends need different orders.
  EXPECT_EQ(config.rotationDegrees, (kMin + 90) % 360);
}

// Zoom uses an exclusive tolerance of 0.001. Each later row changes one setting, so every field
// must take part in the check.
TEST(VideoTransformConfig, IsDefault) {
  EXPECT_TRUE(VideoTransformConfig(0, false, false, 1.0009, VideoAspectRatioPreset::auto_).isDefault());
  EXPECT_FALSE(VideoTransformConfig(0, false, false, 1.001, VideoAspectRatioPreset::auto_).isDefault());
  EXPECT_FALSE(VideoTransformConfig(90, false, false, 1, VideoAspectRatioPreset::auto_).isDefault());
  EXPECT_FALSE(VideoTransformConfig(0, true, false, 1, VideoAspectRatioPreset::auto_).isDefault());
  EXPECT_FALSE(VideoTransformConfig(0, false, true, 1, VideoAspectRatioPreset::auto_).isDefault());
  EXPECT_FALSE(VideoTransformConfig(0, false, false, 1, VideoAspectRatioPreset::fill).isDefault());
}

TEST(VideoTransformConfig, StrictDecoding) {
  const auto full = nlohmann::json::parse(
      R"({"rotationDegrees": 45, "flipHorizontal": true, "flipVertical": false, "zoom": 7, "aspectPreset": "ratio4x3"})");
  const VideoTransformConfig decoded = VideoTransformConfig::fromJson(full);
  // Both 45 and 7 are kept as read; clamped() then turns them into 90 and 3.
  EXPECT_EQ(decoded.rotationDegrees, 45);
  EXPECT_EQ(decoded.zoom, 7);
  EXPECT_TRUE(decoded.flipHorizontal);
  EXPECT_EQ(decoded.aspectPreset, VideoAspectRatioPreset::ratio4x3);
  EXPECT_EQ(decoded.clamped().rotationDegrees, 90);
  EXPECT_EQ(decoded.clamped().zoom, 3);

  // Each key is removed and then set to null on a fresh copy of the valid object, so the failure
  // can come from that key alone. Null gets no default here.
  for (const char* key : {"rotationDegrees", "flipHorizontal", "flipVertical", "zoom", "aspectPreset"}) {
    nlohmann::json missing = full;
    missing.erase(key);
    EXPECT_THROW(VideoTransformConfig::fromJson(missing), platform::JsonDecodingError) << key;
    nlohmann::json null = full;
    null[key] = nullptr;
    EXPECT_THROW(VideoTransformConfig::fromJson(null), platform::JsonDecodingError) << key;
  }
  // No conversions are made: 45.5 is not truncated, 0 is not taken as false, and the preset needs
  // its raw value, not its label.
  const std::pair<const char*, nlohmann::json> wrong[] = {
      {"rotationDegrees", 45.5}, {"rotationDegrees", "90"},     {"flipHorizontal", 0}, {"zoom", "1"},
      {"aspectPreset", "Auto"},  {"aspectPreset", "ratio16:9"},
  };
  for (const auto& [key, value] : wrong) {
    nlohmann::json changed = full;
    changed[key] = value;
    EXPECT_THROW(VideoTransformConfig::fromJson(changed), platform::JsonDecodingError) << key << " " << value;
  }
}

TEST(VideoTransformConfig, EncodingRoundTrip) {
  // All values are already within the rules, so the constructor leaves them unchanged and the JSON
  // can be compared literally.
  const VideoTransformConfig config(180, true, true, 2, VideoAspectRatioPreset::ratio21x9);
  const nlohmann::json json = config.toJson();
  EXPECT_EQ(json, nlohmann::json::parse(
                      R"({"rotationDegrees": 180, "flipHorizontal": true, "flipVertical": true, "zoom": 2,
                          "aspectPreset": "ratio21x9"})"));
  EXPECT_EQ(VideoTransformConfig::fromJson(json), config);
  EXPECT_EQ(std::hash<VideoTransformConfig>{}(VideoTransformConfig::fromJson(json)),
            std::hash<VideoTransformConfig>{}(config));
}

}  // namespace
}  // namespace strevio
