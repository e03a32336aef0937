#pragma once
// A closed interval of doubles and the one sanitising rule of the player's numeric settings.
#include <algorithm>
#include <cmath>

namespace strevio {

struct ClosedRange {
  double lowerBound;
  double upperBound;

  constexpr bool contains(double value) const { return value >= lowerBound && value <= upperBound; }

  // Finite values are limited to the range; a non-finite value becomes `neutral`, never a bound, so
  // that an infinity read from a damaged document does not turn into the loudest setting.
  double sanitized(double value, double neutral) const {
    if (!std::isfinite(value)) return neutral;
    return std::clamp(value, lowerBound, upperBound);
  }

  friend constexpr bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

}  // namespace strevio
