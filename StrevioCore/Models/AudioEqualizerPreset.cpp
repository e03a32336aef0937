/*
 * Gives each equalizer preset its stored name and its table of ten gains, and reads presets back
 * from JSON. The names live only in rawValue: lookup, JSON output, decoding and hashing all go
 * through it, so changing a string there changes the stored format as well.
 */
#include "StrevioCore/Models/AudioEqualizerPreset.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

// fromRawValue searches this list, so a preset missing from it could be written to JSON but not
// read back.
const std::array<AudioEqualizerPreset, 8>& AudioEqualizerPreset::allCases() {
  static const std::array<AudioEqualizerPreset, 8> cases{flat,     voiceBoost, nightMode, cinemaBass,
                                                         acoustic, electronic, podcast,   custom};
  return cases;
}

std::optional<AudioEqualizerPreset> AudioEqualizerPreset::fromRawValue(std::string_view rawValue) {
  // Comparing against rawValue itself avoids a second name table that could drift apart;
  // "VoiceBoost" finds nothing because case counts.
  for (AudioEqualizerPreset preset : allCases()) {
    if (preset.rawValue() == rawValue) return preset;
  }
  return std::nullopt;
}

// The views point at string literals, so they stay valid after the preset is gone.
std::string_view AudioEqualizerPreset::rawValue() const {
  switch (value_) {
    case flat:
      return "flat";
    case voiceBoost:
      return "voiceBoost";
    case nightMode:
      return "nightMode";
    case cinemaBass:
      return "cinemaBass";
    case acoustic:
      return "acoustic";
    case electronic:
      return "electronic";
    case podcast:
      return "podcast";
    case custom:
      return "custom";
  }
  // Reached only if value_ holds none of the listed enumerators.
  return "flat";
}

// Entry i is the gain for band i, so voiceBoost gives 5.5 dB at index 6, the 2000 Hz band. The
// tables are statics, so the returned reference stays valid.
const std::array<double, 10>& AudioEqualizerPreset::defaultBandsDB() const {
  static const std::array<double, 10> zeros{};
  static const std::array<double, 10> voice{-3.5, -2.5, -1, 1, 3, 4.5, 5.5, 4, 1.5, -1};
  static const std::array<double, 10> night{-5.5, -4, -1.5, 1.5, 3, 4, 3.5, 2, -0.5, -2};
  static const std::array<double, 10> cinema{5.5, 4.5, 2.5, 0.5, -0.5, 0, 1.5, 2.5, 3, 2};
  static const std::array<double, 10> acousticBands{2, 1.5, 1, 0.5, 1.5, 1.5, 2, 2.5, 2, 1};
  static const std::array<double, 10> electronicBands{4.5, 3.5, 1, -1, -1.5, 0.5, 2, 3.5, 4, 3};
  static const std::array<double, 10> podcastBands{-4.5, -3, -1, 2, 3.5, 4.5, 3.5, 2, 0, -1.5};
  switch (value_) {
    case voiceBoost:
      return voice;
    case nightMode:
      return night;
    case cinemaBass:
      return cinema;
    case acoustic:
      return acousticBands;
    case electronic:
      return electronicBands;
    case podcast:
      return podcastBands;
    case flat:
    // custom has no table of its own; applyPreset returns before asking for one, which keeps these
    // zeros from overwriting the user's gains.
    case custom:
      return zeros;
  }
  return zeros;
}

nlohmann::json AudioEqualizerPreset::toJson() const { return std::string(rawValue()); }

AudioEqualizerPreset AudioEqualizerPreset::fromJson(const nlohmann::json& value, const std::string& path) {
  const std::string where = path.empty() ? "value" : path;
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected an equalizer preset string");
  // The type check above must come first, since get_ref throws the JSON library's own error on a
  // value that is not a string.
  if (auto preset = fromRawValue(value.get_ref<const std::string&>())) return *preset;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not an equalizer preset");
}

}  // namespace strevio

std::size_t std::hash<strevio::AudioEqualizerPreset>::operator()(
    const strevio::AudioEqualizerPreset& preset) const noexcept {
  return std::hash<std::string_view>{}(preset.rawValue());
}
