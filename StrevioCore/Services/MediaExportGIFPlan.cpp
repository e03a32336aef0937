/*
 * Turns a requested range, rate and picture size into bounded GIF settings, refusing an unusable
 * range before any field is set.
 */
#include "StrevioCore/Services/MediaExportGIFPlan.h"

#include <algorithm>
#include <cmath>

#include "StrevioCore/Services/MediaExportError.h"

namespace strevio {

MediaExportGIFPlan MediaExportGIFPlan::make(double startSeconds, double endSeconds, double framesPerSecond,
                                            double maximumDimension) {
  if (!std::isfinite(startSeconds) || !std::isfinite(endSeconds) || !(startSeconds + kMinimumRangeSeconds < endSeconds)) {
    throw MediaExportError::invalidRange();
  }
  MediaExportGIFPlan plan;
  plan.startSeconds = std::max(0.0, startSeconds);
  plan.durationSeconds = std::min(kLongestSeconds, endSeconds - plan.startSeconds);
  // std::clamp would hand NaN back unchanged, so it is tested first; positive infinity clamps to
  // 15.
  plan.framesPerSecond = std::isnan(framesPerSecond)
                             ? kSlowestFramesPerSecond
                             : std::clamp(framesPerSecond, kSlowestFramesPerSecond, kFastestFramesPerSecond);
  // 4 frames per second over 0.2 s is 0.8, rounds to 1 and is raised to 2.
  plan.frameCount = std::max<int64_t>(kFewestFrames, std::llround(plan.framesPerSecond * plan.durationSeconds));
  if (std::isfinite(maximumDimension) && maximumDimension > 0) plan.maximumDimension = std::max(1.0, maximumDimension);
  return plan;
}

}  // namespace strevio
