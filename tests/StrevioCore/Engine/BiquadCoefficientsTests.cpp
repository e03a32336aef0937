/*
 * Checks the coefficients of a peaking filter against reference numbers, and checks that input it
 * cannot use gives the identity section. Computed values are compared with a small tolerance,
 * while the identity is compared exactly.
 */
#include "StrevioCore/Engine/BiquadCoefficients.h"

#include <gtest/gtest.h>

#include <limits>

namespace strevio {
namespace {

// The tolerance absorbs rounding in double arithmetic. Comparing field by field makes a failure
// name the coefficient that is off.
void expectNear(const BiquadCoefficients& actual, const BiquadCoefficients& expected) {
  EXPECT_NEAR(actual.b0, expected.b0, 1e-9);
  EXPECT_NEAR(actual.b1, expected.b1, 1e-9);
  EXPECT_NEAR(actual.b2, expected.b2, 1e-9);
  EXPECT_NEAR(actual.a1, expected.a1, 1e-9);
  EXPECT_NEAR(actual.a2, expected.a2, 1e-9);
}

// Expected values worked out independently at 30 significant digits.
TEST(BiquadCoefficients, PeakingSections) {
  expectNear(BiquadCoefficients::peakingEQ(48000, 1000, 12, 1.414),
             {1.0673998458341908, -1.9380580397756048, 0.88738162036868581, -1.9380580397756048, 0.95478146620287657});
  expectNear(BiquadCoefficients::peakingEQ(44100, 32, -12, 1.414),
             {0.99759902290104958, -1.9935665112084392, 0.995988208176605, -1.9935665112084392, 0.99358723107765459});
  // q below 0.1 is taken as 0.1.
  expectNear(BiquadCoefficients::peakingEQ(48000, 16000, 6, 0.05),
             {1.7504551577537155, 0.24597249743432597, -1.2585101628850636, 0.24597249743432597, -0.50805500513134805});
}

TEST(BiquadCoefficients, IdentityOutsideTheUsableRange) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double rate, frequency, gain;
  };
  // The limits themselves count as unusable: 0.48 * 48000 is 23040, and a gain of 0.05 in either
  // direction is still treated as none. At a rate of 32000 the limit is 15360, so 16000 lies
  // beyond it.
  const Row rows[] = {{0, 1000, 6},        {-48000, 1000, 6}, {48000, 0, 6},    {48000, -10, 6},
                      {48000, 23040, 6},  // exactly 0.48 of the rate
                      {32000, 16000, 12}, {48000, 1000, 0.05}, {48000, 1000, -0.05}, {48000, 1000, 0},
                      {nan, 1000, 6},     {48000, nan, 6},    {48000, 1000, nan}};
  for (const Row& row : rows) {
    EXPECT_EQ(BiquadCoefficients::peakingEQ(row.rate, row.frequency, row.gain, 1.414), BiquadCoefficients::identity())
        << row.rate << " " << row.frequency << " " << row.gain;
  }
  // These two lie just inside the limits, a gain of 0.06 and a frequency 1 Hz below 23040, and
  // must produce a real filter.
  EXPECT_NE(BiquadCoefficients::peakingEQ(48000, 1000, 0.06, 1.414), BiquadCoefficients::identity());
  EXPECT_NE(BiquadCoefficients::peakingEQ(48000, 23039, 6, 1.414), BiquadCoefficients::identity());
  // With b0 at 1 and the rest at 0, each output sample equals its input sample.
  EXPECT_EQ(BiquadCoefficients::identity(), (BiquadCoefficients{1, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace strevio
