#include "Platform/Foundation/Rect.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Rect, EdgesAndMiddleFollowTheOriginAndSize) {
  constexpr Rect rect(10, 20, 300, 100);
  static_assert(rect.minX() == 10 && rect.maxX() == 310 && rect.midX() == 160);
  static_assert(rect.minY() == 20 && rect.maxY() == 120 && rect.midY() == 70);
  EXPECT_EQ(rect.origin, (Point{10, 20}));
  EXPECT_EQ(rect.size, (Size{300, 100}));
  EXPECT_EQ(rect, Rect(Point{10, 20}, Size{300, 100}));
  EXPECT_NE(rect, Rect(10, 20, 300, 101));
  // The origin is the lower-left corner and stays where it was put, whatever the size's sign.
  constexpr Rect negative(0, 0, -4, 2);
  EXPECT_EQ(negative.minX(), 0);
  EXPECT_EQ(negative.maxX(), -4);
  EXPECT_EQ(Rect(), Rect(0, 0, 0, 0));
}

}  // namespace
}  // namespace platform
