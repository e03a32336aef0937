/*
 * Checks how a requested range, frame rate and size become the plan of an animated GIF. The make
 * function refuses bad ranges with invalidRange and brings the remaining values within limits.
 * Frame count, frame times and delays then follow from the planned values and not from the
 * requested ones.
 */
#include "StrevioCore/Services/MediaExportGIFPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "StrevioCore/Services/MediaExportError.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(MediaExportGIFPlan, RangesRatesAndFrameCounts) {
  struct Case {
    std::string name;
    double start, end, fps;
    double planStart, planDuration, planRate;
    int64_t frames;
  };
  // In the first row 20 s is cut to 12 and 30 fps to 15, which gives 12 × 15 = 180 frames. In the
  // second, 0.15 × 4 = 0.6 is raised to the minimum of 2 frames. From -3 to 4 only the 4 s after
  // zero count, so 40 frames and not 70. For the halves, 0.5 × 5 = 2.5 becomes 3.
  const Case cases[] = {
      {"30 fps over 20 s is 12 s at 15 fps", 0, 20, 30, 0, 12, 15, 180},
      {"0.15 s at 4 fps is the fewest frames", 1, 1.15, 4, 1, 0.15, 4, 2},
      {"a negative start counts from 0", -3, 4, 10, 0, 4, 10, 40},
      {"a slow rate is raised to 4", 0, 2, 1, 0, 2, 4, 8},
      {"a rate that is not a number is 4", 0, 2, kNaN, 0, 2, 4, 8},
      {"an endless rate is 15", 0, 1, kInfinity, 0, 1, 15, 15},
      {"halves round away from zero", 0, 0.5, 5, 0, 0.5, 5, 3},
      {"a late range keeps its start", 30, 31, 12, 30, 1, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaExportGIFPlan plan = MediaExportGIFPlan::make(c.start, c.end, c.fps, 480);
    EXPECT_DOUBLE_EQ(plan.startSeconds, c.planStart);
    // A tolerance is needed because 1.15 - 1 is not exactly 0.15 in floating point.
    EXPECT_NEAR(plan.durationSeconds, c.planDuration, 1e-9);
    EXPECT_DOUBLE_EQ(plan.framesPerSecond, c.planRate);
    EXPECT_EQ(plan.frameCount, c.frames);
    EXPECT_DOUBLE_EQ(plan.frameDelaySeconds(), 1 / c.planRate);
  }
}

TEST(MediaExportGIFPlan, FramesAreOneDelayApart) {
  MediaExportGIFPlan plan = MediaExportGIFPlan::make(1, 1.15, 4, 480);
  EXPECT_DOUBLE_EQ(plan.frameTime(0), 1);
  // The time is start plus index divided by rate: 1 + 1 / 4.
  EXPECT_DOUBLE_EQ(plan.frameTime(1), 1.25);
  MediaExportGIFPlan longPlan = MediaExportGIFPlan::make(0, 20, 30, 480);
  EXPECT_NEAR(longPlan.frameTime(179), 179.0 / 15, 1e-12);
}

TEST(MediaExportGIFPlan, DelaysCarryTheirRoundingSoTheAnimationLastsItsDuration) {
  struct Case {
    double fps, seconds;
    std::vector<int> firstDelays;
  };
  // GIF delays are whole hundredths of a second. At 15 fps a frame lasts 6.67, so the frame ends
  // 6.67, 13.33 and 20 round to 7, 13 and 20, and the delays are 7, 6, 7. Rounding each delay
  // alone would give 7 every time and stretch 12 s to 12.6 s.
  const Case cases[] = {
      {15, 12, {7, 6, 7, 7, 6, 7}},
      {12, 2, {8, 9, 8, 8, 9, 8}},
      {10, 2, {10, 10, 10, 10, 10, 10}},
      {4, 1, {25, 25, 25, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    const MediaExportGIFPlan plan = MediaExportGIFPlan::make(0, c.seconds, c.fps, 480);
    int total = 0;
    std::vector<int> delays;
    for (int64_t i = 0; i < plan.frameCount; ++i) {
      // Rounding instead of truncating, because the product may fall just below the whole number.
      const int hundredths = static_cast<int>(std::lround(plan.frameDelaySeconds(i) * 100));
      delays.push_back(hundredths);
      total += hundredths;
    }
    EXPECT_EQ(total, static_cast<int>(std::lround(c.seconds * 100)));
    // Only the opening pattern is compared; the total above has already covered the full list.
    delays.resize(c.firstDelays.size());
    EXPECT_EQ(delays, c.firstDelays);
  }
}

TEST(MediaExportGIFPlan, InvalidRangesAreRefused) {
  struct Case {
    double start, end;
  };
  // Too short, reversed and not finite ranges are refused. A start of minus infinity is refused
  // although a finite negative start counts from 0.
  const Case cases[] = {{5.0, 5.05}, {5.0, 5.1}, {3, 2}, {kNaN, 4}, {1, kNaN}, {-kInfinity, 4}, {1, kInfinity}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " ... " + std::to_string(c.end));
    try {
      MediaExportGIFPlan::make(c.start, c.end, 10, 480);
      // Reached only when make does not throw; without it an accepted range would pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const MediaExportError& error) {
      EXPECT_EQ(error.errorCase(), MediaExportError::Case::invalidRange);
    }
  }
}

TEST(MediaExportGIFPlan, AMaximumDimensionOfZeroNegativeOrNotFiniteIsNoLimit) {
  struct Case {
    double given, planned;
  };
  // A planned 0 stands for no limit. A positive value below 1 is raised to 1, so 0.25 does not
  // turn into "no limit".
  const Case cases[] = {{0, 0},    {-1, 0},     {-kInfinity, 0}, {kInfinity, 0},
                        {kNaN, 0}, {480, 480}, {0.25, 1},       {1080.5, 1080.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(MediaExportGIFPlan::make(0, 2, 10, c.given).maximumDimension, c.planned);
  }
}

}  // namespace
}  // namespace strevio
