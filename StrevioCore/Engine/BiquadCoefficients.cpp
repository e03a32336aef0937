/*
 * Computes a peaking filter section from rate, frequency, gain and width.
 */
#include "StrevioCore/Engine/BiquadCoefficients.h"

#include <cmath>
#include <numbers>

namespace strevio {

BiquadCoefficients BiquadCoefficients::peakingEQ(double sampleRate, double frequencyHz, double gainDB, double q) {
  // Written as positive tests so that a NaN argument gives identity.
  const bool usable = sampleRate > 0 && frequencyHz > 0 && frequencyHz < 0.48 * sampleRate &&
                      std::fabs(gainDB) > 0.05 && std::isfinite(sampleRate) && std::isfinite(gainDB);
  if (!usable) return identity();
  // Divided by 40, not 20, because the centre gain is a squared: +6 dB gives a = 1.41 and a peak
  // of about 2.
  const double a = std::pow(10.0, gainDB / 40);
  const double w0 = 2 * std::numbers::pi * frequencyHz / sampleRate;
  const double alpha = std::sin(w0) / (2 * (q > 0.1 ? q : 0.1));
  const double d = 1 + alpha / a;
  const double b1 = -2 * std::cos(w0) / d;
  return {(1 + alpha * a) / d, b1, (1 - alpha * a) / d, b1, (1 - alpha / a) / d};
}

}  // namespace strevio
