/*
 * Pins the exact text of two formatters, one for a clock and one for a signed offset, through
 * tables of inputs and results. The clock drops fractions and shows negative times as zero, while
 * the offset rounds and keeps its sign. Both turn non-finite input into their zero text and limit
 * huge values to the signed 64-bit range.
 */
#include "StrevioCore/Models/StrevioTimeFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMaxDouble = std::numeric_limits<double>::max();

TEST(StrevioTimeFormatter, FormatClock) {
  struct Row {
    double seconds;
    const char* text;
  };
  // Fractions are cut, so 3599.9 stays at 59:59. Hours have no upper limit or padding: 36061 is 10
  // * 3600 + 60 + 1, hence 10:01:01.
  const Row rows[] = {
      {0, "00:00"},
      {-0.0, "00:00"},
      {-5, "00:00"},
      {kNaN, "00:00"},
      {kInf, "00:00"},
      {-kInf, "00:00"},
      {0.999, "00:00"},
      {1, "00:01"},
      {59.9, "00:59"},
      {61, "01:01"},
      {3599.5, "59:59"},
      {3599.9, "59:59"},
      {3600, "1:00:00"},
      {36061, "10:01:01"},
      {360000, "100:00:00"},
      {9223372036854774784.0, "2562047788015215:13:04"},
      // Beyond the 64-bit range of seconds: clamped, never undefined.
      {9.2233720368547758e18, "2562047788015215:30:07"},
      {kMaxDouble, "2562047788015215:30:07"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(StrevioTimeFormatter::formatClock(row.seconds), row.text) << row.seconds;
  }
}

TEST(StrevioTimeFormatter, FormatOffsetMilliseconds) {
  struct Row {
    double seconds;
    const char* text;
  };
  // Halves round away from zero, so 0.0005 gives +1 and -0.0005 gives -1. A result of zero carries
  // no sign, even from -0.0004.
  const Row rows[] = {
      {0, "0 ms"},
      {-0.0, "0 ms"},
      {-0.0004, "0 ms"},
      {0.0004, "0 ms"},
      {0.0005, "+1 ms"},
      {-0.0005, "-1 ms"},
      {0.0015, "+2 ms"},
      {1.5, "+1500 ms"},
      {-0.25, "-250 ms"},
      {120, "+120000 ms"},
      // Non-finite values give the neutral text; counts beyond 64 bits are clamped.
      {kNaN, "0 ms"},
      {kInf, "0 ms"},
      {-kInf, "0 ms"},
      {1e300, "+9223372036854775807 ms"},
      {-1e300, "-9223372036854775808 ms"},
      {kMaxDouble, "+9223372036854775807 ms"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(StrevioTimeFormatter::formatOffsetMilliseconds(row.seconds), row.text) << row.seconds;
  }
}

}  // namespace
}  // namespace strevio
