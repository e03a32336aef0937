/*
 * Formats seconds as a clock or as a signed millisecond offset, with a fixed zero text for input
 * that is not finite.
 */
#include "StrevioCore/Models/StrevioTimeFormatter.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/printf.h>

namespace strevio::StrevioTimeFormatter {
namespace {

// 2^63, the first double outside int64_t; every double below it converts without overflow.
constexpr double kInt64Limit = 9223372036854775808.0;

int64_t clampedToInt64(double whole) {
  if (whole >= kInt64Limit) return std::numeric_limits<int64_t>::max();
  if (whole < -kInt64Limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(whole);
}

}  // namespace

std::string formatClock(double seconds) {
  if (!std::isfinite(seconds) || !(seconds > 0)) return "00:00";
  // Rounds down, so 59.9 shows "00:59" and 3725.9 shows "1:02:05".
  const int64_t s = clampedToInt64(std::floor(seconds));
  if (s < 3600) return fmt::sprintf("%02d:%02d", s / 60, s % 60);
  return fmt::sprintf("%d:%02d:%02d", s / 3600, s % 3600 / 60, s % 60);
}

std::string formatOffsetMilliseconds(double seconds) {
  if (!std::isfinite(seconds)) return "0 ms";
  // A huge finite input can become infinite in the multiplication; clampedToInt64() then returns
  // the integer limit. An offset of 0.0004 rounds to 0 and gets no sign.
  const int64_t m = clampedToInt64(std::round(seconds * 1000));
  if (m == 0) return "0 ms";
  if (m > 0) return fmt::sprintf("+%d ms", m);
  return fmt::sprintf("%d ms", m);
}

}  // namespace strevio::StrevioTimeFormatter
