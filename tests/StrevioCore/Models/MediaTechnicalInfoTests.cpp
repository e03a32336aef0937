/*
 * Checks a value holder for technical media data and the two labels derived from it. The
 * constructor stores what it gets, negative numbers included, so the guarding is left to the badge
 * methods, which return nothing for sizes or channel counts that are not positive.
 */
#include "StrevioCore/Models/MediaTechnicalInfo.h"

#include <gtest/gtest.h>

namespace strevio {
namespace {

MediaTechnicalInfo picture(int64_t width, int64_t height, bool isHDR) {
  return MediaTechnicalInfo("MP4", width, height, 25, "H.264", "AAC", 2, 4000, isHDR, 1000, false);
}

MediaTechnicalInfo channels(std::optional<int64_t> count) {
  return MediaTechnicalInfo("MKV", 0, 0, 0, std::nullopt, std::nullopt, count, std::nullopt, false, std::nullopt, true);
}

TEST(MediaTechnicalInfo, StoresValuesUnchanged) {
  const MediaTechnicalInfo info("WebM", -1, 720, -5, "VP9", std::nullopt, -2, 123, true, std::nullopt, true);
  EXPECT_EQ(info.container(), "WebM");
  EXPECT_EQ(info.width(), -1);
  EXPECT_EQ(info.height(), 720);
  EXPECT_EQ(info.frameRate(), -5);
  EXPECT_EQ(info.videoCodec(), "VP9");
  EXPECT_FALSE(info.audioCodec().has_value());
  EXPECT_EQ(info.audioChannels(), -2);
  EXPECT_EQ(info.estimatedBitrateKbps(), 123);
  EXPECT_TRUE(info.isHDR());
  EXPECT_FALSE(info.fileSizeBytes().has_value());
  EXPECT_TRUE(info.isUnsupportedContainer());
}

TEST(MediaTechnicalInfo, ResolutionBadge) {
  struct Row {
    int64_t width, height;
    bool isHDR;
    std::optional<std::string> badge;
  };
  // Reaching either the width or the height of a class is enough: 3840x1600 is 4K by width,
  // 1000x2160 by height. Larger classes must be tested first, or the height of 2560x1080 would
  // make it 1080p. HDR is added from 1080p upwards; the 720p and 640x480 rows set the flag but do
  // not show it. One zero dimension is enough to lose the badge.
  const Row rows[] = {
      {3840, 2160, false, "4K"},       {3840, 1600, true, "4K HDR"},        {1000, 2160, false, "4K"},
      {2560, 1440, true, "1440p HDR"}, {2560, 1080, false, "1440p"},        {1920, 1080, true, "1080p HDR"},
      {1440, 1080, false, "1080p"},    {1920, 800, false, "1080p"},         {1280, 720, true, "720p"},
      {1280, 536, false, "720p"},      {1279, 719, false, "1279\u00D7719"}, {640, 480, true, "640\u00D7480"},
      {1920, 0, false, std::nullopt},  {0, 1080, false, std::nullopt},      {-1, -1, false, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(picture(row.width, row.height, row.isHDR).resolutionBadge(), row.badge) << row.width << "x" << row.height;
  }
  // Spells out the UTF-8 bytes of the multiplication sign. The literal is split because a hex
  // escape takes in all hex digits that follow, so 480 would otherwise become part of it.
  EXPECT_EQ(*picture(640, 480, false).resolutionBadge(),
            "640\xC3\x97"
            "480");
}

TEST(MediaTechnicalInfo, AudioChannelBadge) {
  struct Row {
    std::optional<int64_t> count;
    std::optional<std::string> badge;
  };
  // 6 and 8 channels have layout names; counts without a name, such as 3 or 12, are printed with
  // ch.
  const Row rows[] = {
      {std::nullopt, std::nullopt},
      {0, std::nullopt},
      {-1, std::nullopt},
      {1, "Mono"},
      {2, "Stereo"},
      {3, "3ch"},
      {6, "5.1"},
      {8, "7.1"},
      {12, "12ch"},
  };
  for (const auto& row : rows) EXPECT_EQ(channels(row.count).audioChannelBadge(), row.badge);
}

TEST(MediaTechnicalInfo, EqualityComparesEveryField) {
  const MediaTechnicalInfo base = picture(1920, 1080, false);
  EXPECT_EQ(base, picture(1920, 1080, false));
  EXPECT_NE(base, picture(1920, 1080, true));
  EXPECT_NE(base, MediaTechnicalInfo("MP4", 1920, 1080, 25, "H.264", "AAC", 2, 4000, false, 1001, false));
  EXPECT_NE(base, MediaTechnicalInfo("MP4", 1920, 1080, 25, "H.264", "AAC", 2, 4000, false, 1000, true));
}

}  // namespace
}  // namespace strevio
