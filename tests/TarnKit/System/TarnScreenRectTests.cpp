/*
 * Checks how a screen rectangle is built, decoded from JSON and tested for containment. Building
 * one from numbers or from a platform rectangle clamps negative sizes to zero, whereas decoding
 * keeps them. Decoding is therefore how the containment rows obtain a rectangle of negative width.
 */
#include "TarnKit/System/TarnScreenRect.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using test::with;
using test::without;

TEST(TarnScreenRectTests, TheConstructorsRaiseNegativeSizesToZero) {
  const TarnScreenRect rect(5, 6, -4, 10);
  EXPECT_EQ(rect, TarnScreenRect::fromJson({{"x", 5}, {"y", 6}, {"width", 0}, {"height", 10}}));
  EXPECT_EQ(TarnScreenRect(1, 2, 3, -1).height, 0);
  // Only the size is clamped: width -30 becomes 0 and x stays 10, whereas standardising would move
  // x to -20.
  const TarnScreenRect fromPlatform(platform::Rect(10, 20, -30, 40));
  EXPECT_EQ(fromPlatform.x, 10);
  EXPECT_EQ(fromPlatform.y, 20);
  EXPECT_EQ(fromPlatform.width, 0);
  EXPECT_EQ(fromPlatform.height, 40);
  EXPECT_EQ(TarnScreenRect(1, 2, 3, 4).nsRect(), platform::Rect(1, 2, 3, 4));
}

TEST(TarnScreenRectTests, DecodingKeepsNegativeSizesAndNeedsFourNumbers) {
  const auto json = nlohmann::json{{"x", 0}, {"y", 0}, {"width", -4}, {"height", 10}};
  EXPECT_EQ(TarnScreenRect::fromJson(json).width, -4);
  for (const char* key : {"x", "y", "width", "height"}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(TarnScreenRect::fromJson(without(json, key)), platform::JsonDecodingError);
    EXPECT_THROW(TarnScreenRect::fromJson(with(json, key, nullptr)), platform::JsonDecodingError);
    EXPECT_THROW(TarnScreenRect::fromJson(with(json, key, "1")), platform::JsonDecodingError);
  }
  EXPECT_EQ(TarnScreenRect::decode(TarnScreenRect(1.5, -2, 3, 4).encoded()), TarnScreenRect(1.5, -2, 3, 4));
  // Here bad input gives an empty optional, where fromJson throws.
  EXPECT_FALSE(TarnScreenRect::decode("[1,2,3,4]").has_value());
}

TEST(TarnScreenRectTests, ContainmentIncludesTheMinimumEdgesOnly) {
  struct Row {
    TarnScreenRect rect;
    platform::Point point;
    bool inside;
  };
  const TarnScreenRect box(10, 20, 100, 50);
  // The box covers x from 10 up to but not including 110, and y from 20 up to but not including
  // 70. A width of 0 leaves no x that fits, and NaN fails every ordered comparison. With x 10 and
  // width -10 the span is 0 to 10, so 0 is inside and 10 is not.
  const std::vector<Row> rows = {
      {box, {10, 20}, true},
      {box, {60, 45}, true},
      {box, {110, 45}, false},
      {box, {60, 70}, false},
      {box, {109.999, 69.999}, true},
      {box, {9.999, 45}, false},
      {box, {60, 19.999}, false},
      {TarnScreenRect(10, 20, 0, 50), {10, 30}, false},
      // A decoded rectangle with a negative width is taken as the standardised one.
      {TarnScreenRect::fromJson({{"x", 10}, {"y", 0}, {"width", -10}, {"height", 10}}), {5, 5}, true},
      {TarnScreenRect::fromJson({{"x", 10}, {"y", 0}, {"width", -10}, {"height", 10}}), {10, 5}, false},
      {TarnScreenRect::fromJson({{"x", 10}, {"y", 0}, {"width", -10}, {"height", 10}}), {0, 5}, true},
      {box, {std::nan(""), 30}, false},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].rect.contains(rows[i].point), rows[i].inside);
  }
}

}  // namespace
}  // namespace tarn
