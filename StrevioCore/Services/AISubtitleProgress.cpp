/*
 * Builds a progress report whose fraction is usable from construction on, whatever number the
 * caller computed.
 */
#include "StrevioCore/Services/AISubtitleProgress.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace strevio {

// std::clamp would pass a NaN through, so it is tested first; 1.2 becomes 1 and -0.5 becomes 0.
AISubtitleProgress::AISubtitleProgress(double fraction, std::string statusEN, std::string statusTR,
                                       int64_t partialCueCount)
    : fraction(std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0)),
      statusEN(std::move(statusEN)),
      statusTR(std::move(statusTR)),
      partialCueCount(partialCueCount) {}

}  // namespace strevio
