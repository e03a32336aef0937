#include "Platform/Concurrency/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

TEST(ClockTests, ManualClockMovesOnlyWhenAdvancedOrSleeping) {
  ManualClock clock(Date(1000));
  EXPECT_EQ(clock.now(), Date(1000));
  clock.advance(2.5);
  EXPECT_EQ(clock.now(), Date(1002.5));
  clock.sleep(10);
  EXPECT_EQ(clock.now(), Date(1012.5));
  EXPECT_EQ(clock.totalSlept(), 10);
}

TEST(ClockTests, IntervalsThatAreNotPositiveAndFiniteDoNotSleep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (double seconds : {0.0, -1.0, nan, infinity, -infinity}) {
    SCOPED_TRACE(seconds);
    ManualClock manual(Date(50));
    manual.sleep(seconds);
    EXPECT_EQ(manual.now(), Date(50));
    EXPECT_EQ(manual.totalSlept(), 0);
    // Returns at once instead of sleeping for a converted garbage interval.
    Clock::system().sleep(seconds);
  }
}

TEST(ClockTests, SystemClockTellsTheWallTime) {
  // 2020-01-01: any machine running the tests is later than that.
  EXPECT_GT(Clock::system().now().timeIntervalSince1970(), 1577836800.0);
}

}  // namespace
}  // namespace platform
