/*
 * Makes word times usable for cue grouping by replacing bad values at construction.
 */
#include "StrevioCore/Services/AISubtitleWordTiming.h"

#include <cmath>
#include <utility>

namespace strevio {
namespace {

// The finite test is needed because infinity passes the comparison with 0; -0.2 and infinity both
// give 0.
double clampedTime(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

}  // namespace

AISubtitleWordTiming::AISubtitleWordTiming(std::string text, double startTime, double duration)
    : text(std::move(text)), startTime(clampedTime(startTime)), duration(clampedTime(duration)) {}

}  // namespace strevio
