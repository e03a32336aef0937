/*
 * Checks how playback time becomes the Dock's progress state: time over duration, clamped to 0..1
 * and rounded to hundredths, or the hidden state when there is nothing to show.
 */
#include "StrevioCore/Engine/DockProgressCalculator.h"

#include <gtest/gtest.h>

#include <limits>

namespace strevio {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(DockProgressCalculator, StepsInHundredths) {
  struct Row {
    double time;
    double duration;
    bool playing;
    int step;
  };
  // Times outside the media clamp to an end, but an infinite time gives 0, not 100. 1 of 3 is 33.3
  // steps, so 33; 2 of 3 is 66.7, so 67.
  const Row rows[] = {
      {30, 60, true, 50},   {90, 60, false, 100}, {-1, 60, true, 0},   {inf, 60, true, 0}, {nan, 60, true, 0},
      {0, 60, true, 0},     {60, 60, true, 100},  {0.5, 100, true, 1},  // half a step rounds away from zero
      {0.49, 100, true, 0}, {99.5, 100, true, 100}, {1, 3, false, 33},   {2, 3, true, 67},
  };
  for (const Row& row : rows) {
    const DockPlaybackProgressState state = DockProgressCalculator::state(true, row.time, row.duration, row.playing, false);
    // The progress is the rounded step over 100, not the raw ratio, so 1 of 3 gives 0.33 and an
    // exact comparison works.
    EXPECT_EQ(state, (DockPlaybackProgressState{true, row.step / 100.0, row.playing, row.step})) << row.time;
  }
  EXPECT_EQ(DockProgressCalculator::maxSteps, 100);
}

TEST(DockProgressCalculator, HiddenWithoutSomethingToShow) {
  struct Row {
    bool hasMedia;
    double duration;
    bool dockHidden;
  };
  const Row rows[] = {{true, 0, false}, {true, -5, false}, {true, inf, false}, {true, nan, false},
                      {false, 60, false}, {true, 60, true}};
  for (const Row& row : rows) {
    // The playing flag must not leak through: the hidden state has it false either way.
    for (const bool playing : {true, false}) {
      EXPECT_EQ(DockProgressCalculator::state(row.hasMedia, 30, row.duration, playing, row.dockHidden),
                DockPlaybackProgressState::hidden());
    }
  }
  EXPECT_EQ(DockPlaybackProgressState::hidden(), (DockPlaybackProgressState{false, 0, false, 0}));
}

}  // namespace
}  // namespace strevio
