/*
 * Checks that a track option keeps its values as given, blanks and a negative index included, and
 * that it can be used in a hashed set.
 */
#include "StrevioCore/Models/MediaTrackOption.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace strevio {
namespace {

TEST(MediaTrackOption, StoresValuesAsGiven) {
  const MediaTrackOption option("audio-1", 1, "  English (AAC) ", "en", true);
  EXPECT_EQ(option.id(), "audio-1");
  EXPECT_EQ(option.index(), 1);
  EXPECT_EQ(option.displayName(), "  English (AAC) ");
  EXPECT_EQ(option.languageCode(), "en");
  EXPECT_TRUE(option.isSelected());
  const MediaTrackOption unknown("subtitle-0", -1, "", std::nullopt, false);
  EXPECT_FALSE(unknown.languageCode().has_value());
  EXPECT_EQ(unknown.index(), -1);
}

TEST(MediaTrackOption, EqualityAndHashing) {
  const MediaTrackOption a("audio-0", 0, "Track 1", std::nullopt, false);
  const MediaTrackOption b("audio-0", 0, "Track 1", std::nullopt, false);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, MediaTrackOption("audio-0", 0, "Track 1", std::nullopt, true));
  // An empty language code is not the same as an absent one.
  EXPECT_NE(a, MediaTrackOption("audio-0", 0, "Track 1", "", false));
  // a and b are equal, so they must also hash alike and take one place; audio-1 takes the other.
  const std::unordered_set<MediaTrackOption> set{a, b, MediaTrackOption("audio-1", 1, "Track 2", "de", true)};
  EXPECT_EQ(set.size(), 2U);
}

}  // namespace
}  // namespace strevio
