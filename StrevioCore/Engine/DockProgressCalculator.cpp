/*
 * Maps a playback position to the Dock tile's state, snapped to whole steps so that tiny time
 * changes give equal states.
 */
#include "StrevioCore/Engine/DockProgressCalculator.h"

#include <cmath>

namespace strevio::DockProgressCalculator {

DockPlaybackProgressState state(bool hasMedia, double currentTime, double duration, bool isPlaying,
                                bool isDockHidden) {
  if (isDockHidden || !hasMedia || !std::isfinite(duration) || !(duration > 0)) {
    return DockPlaybackProgressState::hidden();
  }
  double fraction = std::isfinite(currentTime) && currentTime >= 0 ? currentTime / duration : 0;
  if (fraction > 1) fraction = 1;
  const int step = static_cast<int>(std::round(fraction * maxSteps));
  // Progress comes from the step, not the raw fraction: 37.26 of 120 gives step 31 and 0.31.
  return {true, static_cast<double>(step) / maxSteps, isPlaying, step};
}

}  // namespace strevio::DockProgressCalculator
