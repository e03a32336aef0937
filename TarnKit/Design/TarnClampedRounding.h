#pragma once
// Whole numbers shown from doubles: rounded half away from zero after clamping into the range, so a
// figure too large for the integer (or infinite) shows the range's end and NaN shows 0, never an
// undefined conversion.
#include <cstdint>
#include <limits>

namespace tarn::TarnClampedRounding {

int64_t rounded(double value, int64_t lowest = std::numeric_limits<int64_t>::min(),
                int64_t highest = std::numeric_limits<int64_t>::max());
// The value clamped to 0...1; NaN gives 0.
double unitFraction(double value);

}  // namespace tarn::TarnClampedRounding
