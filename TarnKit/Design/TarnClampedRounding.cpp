#include "TarnKit/Design/TarnClampedRounding.h"

#include <algorithm>
#include <cmath>

namespace tarn::TarnClampedRounding {

int64_t rounded(double value, int64_t lowest, int64_t highest) {
  if (std::isnan(value)) return std::clamp<int64_t>(0, lowest, highest);
  const double r = std::round(value);
  // 2^63 is exactly representable; anything at or past it (or below -2^63) is outside int64.
  if (r >= 9223372036854775808.0 || r >= static_cast<double>(highest)) return highest;
  if (r <= static_cast<double>(lowest)) return lowest;
  return static_cast<int64_t>(r);
}

double unitFraction(double value) {
  if (std::isnan(value)) return 0;
  return std::clamp(value, 0.0, 1.0);
}

}  // namespace tarn::TarnClampedRounding
