#pragma once
// The ten-band equalizer with the audio effects that ride along with it (preamp, delay, balance, mono).
// Every initialiser and the decoder pass the numbers through clamped(); fields written directly are not
// sanitised until the record passes through clamped() again.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "StrevioCore/Models/AudioEqualizerPreset.h"
#include "StrevioCore/Models/ClosedRange.h"

namespace strevio {

struct AudioEqualizerConfig {
  AudioEqualizerConfig(bool isEnabled, double preampBoost, std::vector<double> bandsDB, AudioEqualizerPreset preset,
                       bool nightCompression, double audioDelayMs, double stereoBalance, bool monoDownmix);

  static constexpr std::size_t bandCount = 10;
  static constexpr std::array<double, bandCount> bandFrequenciesHz{32,   64,   125,  250,  500,
                                                                   1000, 2000, 4000, 8000, 16000};
  static constexpr std::array<std::string_view, bandCount> bandLabels{"32", "64", "125", "250", "500",
                                                                      "1K", "2K", "4K",  "8K",  "16K"};
  static constexpr ClosedRange bandGainRange{-12, 12};
  static constexpr ClosedRange preampBoostRange{1, 3};
  static constexpr ClosedRange audioDelayRangeMs{0, 2000};
  static constexpr ClosedRange balanceRange{-1, 1};

  // Everything off, unity gain, ten zero bands, preset flat.
  static const AudioEqualizerConfig& neutral();

  // The bands and night compression act only while enabled; preamp, delay, balance and mono act always.
  bool isEnabled;
  // Linear gain factor.
  double preampBoost;
  // Gains in dB, in the order of bandFrequenciesHz.
  std::vector<double> bandsDB;
  // The preset last applied.
  AudioEqualizerPreset preset;
  bool nightCompression;
  double audioDelayMs;
  // -1 left only, 0 both, 1 right only.
  double stereoBalance;
  bool monoDownmix;

  AudioEqualizerConfig clamped() const;
  // True when the record has no audible effect. Asked on the real-time audio thread: never allocates or blocks.
  bool isBypassed() const noexcept;
  // `custom` changes only `preset`; `flat` switches the bands off; any other preset loads its gains.
  void applyPreset(AudioEqualizerPreset newPreset);

  nlohmann::json toJson() const;
  // Tolerant: a missing or null key takes its neutral value, then everything is clamped. A wrong type or an
  // unknown preset string throws platform::JsonDecodingError.
  static AudioEqualizerConfig fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const AudioEqualizerConfig&, const AudioEqualizerConfig&) = default;
};

}  // namespace strevio

template <>
struct std::hash<strevio::AudioEqualizerConfig> {
  std::size_t operator()(const strevio::AudioEqualizerConfig& config) const noexcept;
};
