/*
 * Checks the picture adjustment values: their ranges, sanitising, tolerance test, JSON form and
 * hashing. The constructor, clamped() and decoding bring values into range, while direct writes do
 * not. Unlike the strict transform config, decoding accepts missing or null keys and uses neutral
 * values for them.
 */
#include "StrevioCore/Models/VideoAdjustmentConfig.h"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(VideoAdjustmentConfig, NeutralAndRanges) {
  const VideoAdjustmentConfig& neutral = VideoAdjustmentConfig::neutral();
  EXPECT_EQ(neutral.brightness, 0);
  EXPECT_EQ(neutral.contrast, 1);
  EXPECT_EQ(neutral.saturation, 1);
  EXPECT_EQ(neutral.gamma, 1);
  EXPECT_EQ(neutral.sharpness, 0);
  EXPECT_TRUE(neutral.isDefault());
  EXPECT_EQ(VideoAdjustmentConfig::brightnessRange, (ClosedRange{-0.5, 0.5}));
  EXPECT_EQ(VideoAdjustmentConfig::contrastRange, (ClosedRange{0.5, 2}));
  EXPECT_EQ(VideoAdjustmentConfig::saturationRange, (ClosedRange{0, 2}));
  EXPECT_EQ(VideoAdjustmentConfig::gammaRange, (ClosedRange{0.5, 2}));
  EXPECT_EQ(VideoAdjustmentConfig::sharpnessRange, (ClosedRange{0, 1.5}));
}

TEST(VideoAdjustmentConfig, Sanitising) {
  // Finite values move to the nearest bound, but NaN and infinities go to neutral: an infinite
  // gamma gives 1, not the upper bound 2.
  const VideoAdjustmentConfig config(kNaN, 0, -1, kInf, 2);
  EXPECT_EQ(config.brightness, 0);
  EXPECT_EQ(config.contrast, 0.5);
  EXPECT_EQ(config.saturation, 0);
  EXPECT_EQ(config.gamma, 1);
  EXPECT_EQ(config.sharpness, 1.5);

  const VideoAdjustmentConfig high(3, 3, 3, -kInf, kNaN);
  EXPECT_EQ(high, VideoAdjustmentConfig(0.5, 2, 2, 1, 0));

  VideoAdjustmentConfig changed = VideoAdjustmentConfig::neutral();
  changed.brightness = -9;
  EXPECT_EQ(changed.brightness, -9);  // direct writes are not sanitised
  EXPECT_EQ(changed.clamped().brightness, -0.5);
}

TEST(VideoAdjustmentConfig, IsDefaultTolerance) {
  struct Row {
    double brightness, contrast;
    bool isDefault;
  };
  // The tolerance excludes its edge: 0.0009 off neutral still counts as default, 0.001 does not.
  // In double arithmetic 1.001 - 1 comes out slightly below 0.001, so a check written as a
  // subtraction compared with 0.001 would accept the second row.
  const Row rows[] = {
      {0, 1.0009, true}, {0, 1.001, false},  {0, 0.9991, true}, {0, 0.999, false},
      {0.0009, 1, true}, {-0.001, 1, false}, {0.001, 1, false},
  };
  for (const auto& row : rows) {
    const VideoAdjustmentConfig config(row.brightness, row.contrast, 1, 1, 0);
    EXPECT_EQ(config.isDefault(), row.isDefault) << row.brightness << " " << row.contrast;
  }
}

TEST(VideoAdjustmentConfig, Coding) {
  const VideoAdjustmentConfig config(0.25, 1.5, 0.5, 0.75, 1);
  const nlohmann::json json = config.toJson();
  EXPECT_EQ(json, nlohmann::json::parse(
                      R"({"brightness": 0.25, "contrast": 1.5, "saturation": 0.5, "gamma": 0.75, "sharpness": 1})"));
  EXPECT_EQ(VideoAdjustmentConfig::fromJson(json), config);

  EXPECT_EQ(VideoAdjustmentConfig::fromJson(nlohmann::json::object()), VideoAdjustmentConfig::neutral());
  // The null contrast becomes neutral 1 and the out-of-range gamma 7 is clamped to 2 during
  // decoding. A wrong type, as in the cases below, throws instead of using the default.
  EXPECT_EQ(VideoAdjustmentConfig::fromJson(nlohmann::json::parse(R"({"contrast": null, "gamma": 7})")),
            VideoAdjustmentConfig(0, 1, 1, 2, 0));
  EXPECT_THROW(VideoAdjustmentConfig::fromJson(nlohmann::json::parse(R"({"gamma": "1"})")),
               platform::JsonDecodingError);
  EXPECT_THROW(VideoAdjustmentConfig::fromJson(nlohmann::json::parse(R"({"sharpness": true})")),
               platform::JsonDecodingError);
  EXPECT_THROW(VideoAdjustmentConfig::fromJson(nlohmann::json::array()), platform::JsonDecodingError);
}

TEST(VideoAdjustmentConfig, EqualityAndHashing) {
  // Equal configs must hash alike to work as keys in unordered containers. Unequal ones may
  // legally collide, so their hashes are not compared.
  const VideoAdjustmentConfig a(0.1, 1, 1, 1, 0);
  const VideoAdjustmentConfig b(0.1, 1, 1, 1, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<VideoAdjustmentConfig>{}(a), std::hash<VideoAdjustmentConfig>{}(b));
  EXPECT_NE(a, VideoAdjustmentConfig(0.1, 1, 1, 1, 0.01));
}

}  // namespace
}  // namespace strevio
