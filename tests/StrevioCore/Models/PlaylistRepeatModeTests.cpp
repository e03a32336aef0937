/*
 * Pins the order, strings and JSON form of the repeat modes, and the cycle that next() runs
 * through.
 */
#include "StrevioCore/Models/PlaylistRepeatMode.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

TEST(PlaylistRepeatMode, CasesAndRawValues) {
  const auto& cases = PlaylistRepeatMode::allCases();
  // Stops the test before the fixed indices below could run past the end.
  ASSERT_EQ(cases.size(), 3U);
  EXPECT_EQ(cases[0].rawValue(), "off");
  EXPECT_EQ(cases[1].rawValue(), "repeatOne");
  EXPECT_EQ(cases[2].rawValue(), "repeatAll");
  for (PlaylistRepeatMode mode : cases) {
    EXPECT_EQ(mode.id(), mode.rawValue());
    EXPECT_EQ(PlaylistRepeatMode::fromJson(mode.toJson()), mode);
  }
  for (const char* text : {"Off", "repeatall", "REPEATONE", "none"}) {
    EXPECT_FALSE(PlaylistRepeatMode::fromRawValue(text).has_value()) << text;
    EXPECT_THROW(PlaylistRepeatMode::fromJson(std::string(text)), platform::JsonDecodingError) << text;
  }
}

// The cycle is off, repeatAll, repeatOne and back to off. allCases lists repeatOne before
// repeatAll, so next() cannot be replaced by a step to the following case.
TEST(PlaylistRepeatMode, NextCycles) {
  PlaylistRepeatMode mode = PlaylistRepeatMode::off;
  mode = mode.next();
  EXPECT_EQ(mode, PlaylistRepeatMode::repeatAll);
  mode = mode.next();
  EXPECT_EQ(mode, PlaylistRepeatMode::repeatOne);
  mode = mode.next();
  EXPECT_EQ(mode, PlaylistRepeatMode::off);
}

}  // namespace
}  // namespace strevio
