#pragma once
// The coefficients of one second-order filter section, normalised so that a0 = 1.
namespace strevio {

struct BiquadCoefficients {
  double b0 = 1;
  double b1 = 0;
  double b2 = 0;
  double a1 = 0;
  double a2 = 0;

  // Passes the signal unchanged.
  static constexpr BiquadCoefficients identity() { return {1, 0, 0, 0, 0}; }

  // A peaking section (the audio cookbook's form). Identity unless the sample rate is above 0, the frequency
  // lies above 0 and below 0.48 of the sample rate, and the gain exceeds 0.05 dB either way. q is taken as at
  // least 0.1.
  static BiquadCoefficients peakingEQ(double sampleRate, double frequencyHz, double gainDB, double q);

  friend constexpr bool operator==(const BiquadCoefficients&, const BiquadCoefficients&) = default;
};

}  // namespace strevio
