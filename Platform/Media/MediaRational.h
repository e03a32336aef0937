#pragma once
// A fraction brought within a bound as the media module's demuxers do it: exactly when the reduced fraction
// fits, else the closest continued-fraction convergent (or semiconvergent) whose terms stay within it.
#include <cstdint>
#include <optional>
#include <utility>

namespace platform::MediaRational {

// numerator/denominator reduced; both within `limit`. Inputs must be positive.
std::pair<int64_t, int64_t> reduced(int64_t numerator, int64_t denominator, int64_t limit);

}  // namespace platform::MediaRational
