/*
 * Pins the limits and colour rules of the subtitle style. The constructor and clamped() force
 * sizes into range, and the constructor passes colours through normalizeHex(). fromJson() requires
 * all five keys yet leaves numbers unclamped, so a caller who needs valid sizes after decoding has
 * to call clamped().
 */
#include "StrevioCore/Models/DualSubtitleStyle.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DualSubtitleStyle, DefaultStyle) {
  const DualSubtitleStyle style = DualSubtitleStyle::defaultStyle();
  EXPECT_EQ(style.fontSize, 22);
  EXPECT_EQ(style.glassBackdropOpacity, 0.62);
  EXPECT_EQ(style.primaryColorHex, "#FFFFFF");
  EXPECT_EQ(style.secondaryColorHex, "#FFD166");
  EXPECT_EQ(style.bottomPadding, 56);
}

// "red" is not a hex colour and gives way to the default primary colour, while "a1b2c3" is valid
// and gains its "#" and capitals. The numbers stop at 48, 0.95 and 12.
TEST(DualSubtitleStyle, InitialiserClamps) {
  const DualSubtitleStyle style(100, 1, "red", "a1b2c3", 5);
  EXPECT_EQ(style.fontSize, 48);
  EXPECT_EQ(style.glassBackdropOpacity, 0.95);
  EXPECT_EQ(style.bottomPadding, 12);
  EXPECT_EQ(style.primaryColorHex, "#FFFFFF");
  EXPECT_EQ(style.secondaryColorHex, "#A1B2C3");
}

// The same input goes to three fields with different ranges: 30 fits as font size and padding but
// is cut to 0.95 as opacity, and 500 stops at 48, 0.95 and 200.
TEST(DualSubtitleStyle, NumberClamps) {
  struct Row {
    double input, fontSize, opacity, padding;
  };
  // Positive infinity lands on the lower limit, like NaN, and not on the upper one.
  const Row rows[] = {
      {kNaN, 12, 0, 12},  {kInf, 12, 0, 12},  {-kInf, 12, 0, 12},   {-1, 12, 0, 12},
      {0.5, 12, 0.5, 12}, {30, 30, 0.95, 30}, {500, 48, 0.95, 200},
  };
  for (const auto& row : rows) {
    const DualSubtitleStyle style(row.input, row.input, "#000000", "#000000", row.input);
    EXPECT_EQ(style.fontSize, row.fontSize) << row.input;
    EXPECT_EQ(style.glassBackdropOpacity, row.opacity) << row.input;
    EXPECT_EQ(style.bottomPadding, row.padding) << row.input;
  }
}

// Blanks are trimmed, one leading "#" is optional, and exactly six hex digits must remain. That
// rules out the short form "#ABC", a second "#" and seven digits. Accepted colours come back in
// capitals with a single "#".
TEST(DualSubtitleStyle, NormalizeHex) {
  struct Row {
    const char* input;
    const char* expected;
  };
  const Row rows[] = {
      {"  ffd166 \n", "#FFD166"}, {"#abcdef", "#ABCDEF"}, {"#ABC", "fallback"},    {"##ABCDEF", "fallback"},
      {"#ABCDEG", "fallback"},    {"", "fallback"},       {"0123456", "fallback"}, {"\t#00ff00", "#00FF00"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DualSubtitleStyle::normalizeHex(row.input, "fallback"), row.expected) << row.input;
  }
  // The fallback is returned as given, not normalised.
  EXPECT_EQ(DualSubtitleStyle::normalizeHex("x", "#abc"), "#abc");
}

TEST(DualSubtitleStyle, DecodingDoesNotClampUntilAsked) {
  nlohmann::json json = DualSubtitleStyle::defaultStyle().toJson();
  // Outside the limit of 48, which the constructor would have enforced. It survives decoding and
  // is cut only by clamped().
  json["fontSize"] = 100;
  const DualSubtitleStyle decoded = DualSubtitleStyle::fromJson(json);
  EXPECT_EQ(decoded.fontSize, 100);
  EXPECT_EQ(decoded.clamped().fontSize, 48);
}

TEST(DualSubtitleStyle, JsonRoundTripAndStrictness) {
  const DualSubtitleStyle style(20, 0.3, "#123456", "#654321", 40);
  const nlohmann::json json = style.toJson();
  EXPECT_EQ(json.size(), 5u);
  EXPECT_EQ(DualSubtitleStyle::fromJson(json), style);
  for (const char* key :
       {"fontSize", "glassBackdropOpacity", "primaryColorHex", "secondaryColorHex", "bottomPadding"}) {
    // Erases from a fresh copy, so one key at a time is missing and each is shown to be required.
    nlohmann::json missing = json;
    missing.erase(key);
    EXPECT_THROW(DualSubtitleStyle::fromJson(missing), platform::JsonDecodingError) << key;
  }
}

TEST(DualSubtitleStyle, EqualityAndHash) {
  const DualSubtitleStyle a = DualSubtitleStyle::defaultStyle();
  DualSubtitleStyle b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<DualSubtitleStyle>{}(a), std::hash<DualSubtitleStyle>{}(b));
  // One field differing by 1 is enough to make the styles unequal and give the set two entries.
  b.bottomPadding = 57;
  EXPECT_NE(a, b);
  std::unordered_set<DualSubtitleStyle> set{a, b};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace strevio
