/*
 * Holds the equalizer settings record together: cleaning its numbers, applying presets, deciding
 * whether it changes the sound, and converting it to JSON and hash values. The public constructor
 * is the single place where values are sanitised; clamped, neutral and the decoder all go through
 * it. applyPreset and direct writes to the fields change the record in place without that step, so
 * clamped has to be called after free edits.
 */
#include "StrevioCore/Models/AudioEqualizerConfig.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

// Returns exactly bandCount gains whatever the length given: twelve entries lose the last two,
// three entries gain seven zeros. Surplus entries are cut first so that no work is spent on them,
// and the padding comes last because zeros need no sanitising.
std::vector<double> sanitizedBands(std::vector<double> bands) {
  if (bands.size() > AudioEqualizerConfig::bandCount) bands.resize(AudioEqualizerConfig::bandCount);
  for (double& gain : bands) gain = AudioEqualizerConfig::bandGainRange.sanitized(gain, 0);
  bands.resize(AudioEqualizerConfig::bandCount, 0.0);
  return bands;
}

}  // namespace

// Each number is sanitised with its neutral value as the second argument, which is 1 for the
// linear preamp factor and 0 for the others. Inside the initialisers the names mean the
// parameters, so moving bandsDB empties the argument and not the member.
AudioEqualizerConfig::AudioEqualizerConfig(bool isEnabled, double preampBoost, std::vector<double> bandsDB,
                                           AudioEqualizerPreset preset, bool nightCompression, double audioDelayMs,
                                           double stereoBalance, bool monoDownmix)
    : isEnabled(isEnabled),
      preampBoost(preampBoostRange.sanitized(preampBoost, 1)),
      bandsDB(sanitizedBands(std::move(bandsDB))),
      preset(preset),
      nightCompression(nightCompression),
      audioDelayMs(audioDelayRangeMs.sanitized(audioDelayMs, 0)),
      stereoBalance(balanceRange.sanitized(stereoBalance, 0)),
      monoDownmix(monoDownmix) {}

const AudioEqualizerConfig& AudioEqualizerConfig::neutral() {
  // The empty band list is padded to ten zeros by the constructor. The static is built once, on
  // the first call, and shared by reference afterwards.
  static const AudioEqualizerConfig value(false, 1, {}, AudioEqualizerPreset::flat, false, 0, 0, false);
  return value;
}

AudioEqualizerConfig AudioEqualizerConfig::clamped() const {
  // Passing the fields through the constructor again is the whole clamping; this record stays as
  // it is. The band vector is copied, so unlike isBypassed this allocates.
  return AudioEqualizerConfig(isEnabled, preampBoost, bandsDB, preset, nightCompression, audioDelayMs, stereoBalance,
                              monoDownmix);
}

bool AudioEqualizerConfig::isBypassed() const noexcept {
  // Every test asks whether a value exceeds its threshold, so a NaN never counts as an audible effect.
  if (preampBoost > 1.01) return false;
  // Bands and night compression count only here: a 6 dB band in a disabled record still leaves it
  // bypassed, while a preamp of 1.5 does not.
  if (isEnabled) {
    for (const double gain : bandsDB) {
      if (std::fabs(gain) > 0.05) return false;
    }
    if (nightCompression) return false;
  }
  // Unlike the other thresholds this one is inclusive: 0.9 ms counts as no delay, 1 ms as an
  // effect.
  if (audioDelayMs >= 1) return false;
  if (std::fabs(stereoBalance) > 0.01) return false;
  return !monoDownmix;
}

// Preamp, delay, balance and mono are left alone by every preset.
void AudioEqualizerConfig::applyPreset(AudioEqualizerPreset newPreset) {
  preset = newPreset;
  // Returning before the bands are touched keeps the gains, the night compression and the enabled
  // state the user already has.
  if (newPreset == AudioEqualizerPreset::custom) return;
  // Handled apart from the other presets because the common path below ends by enabling the
  // equalizer.
  if (newPreset == AudioEqualizerPreset::flat) {
    bandsDB.assign(bandCount, 0.0);
    nightCompression = false;
    isEnabled = false;
    return;
  }
  const auto& gains = newPreset.defaultBandsDB();
  bandsDB.assign(gains.begin(), gains.end());
  nightCompression = newPreset.enablesNightCompression();
  isEnabled = true;
}

// Fields are written as they stand, without clamping; the cleaning happens when fromJson reads
// them.
nlohmann::json AudioEqualizerConfig::toJson() const {
  return nlohmann::json{{"isEnabled", isEnabled},
                        {"preampBoost", preampBoost},
                        {"bandsDB", bandsDB},
                        {"preset", preset.toJson()},
                        {"nightCompression", nightCompression},
                        {"audioDelayMs", audioDelayMs},
                        {"stereoBalance", stereoBalance},
                        {"monoDownmix", monoDownmix}};
}

AudioEqualizerConfig AudioEqualizerConfig::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const bool isEnabled = reader.boolOr("isEnabled", false);
  const double preampBoost = reader.doubleOr("preampBoost", 1);
  std::vector<double> bands;
  if (const nlohmann::json* array = reader.optionalArray("bandsDB")) {
    // The reservation is capped at ten, so an oversized array in the input does not decide how
    // much memory is set aside.
    bands.reserve(std::min<std::size_t>(array->size(), bandCount));
    for (std::size_t i = 0; i < array->size(); ++i) {
      const nlohmann::json& element = (*array)[i];
      // Integers pass as well as fractions. A string at index 11 still throws, although that entry
      // would never be stored.
      if (!element.is_number()) {
        throw platform::JsonDecodingError(reader.elementPath("bandsDB", i) + ": expected a number");
      }
      // Entries past the tenth are dropped by the sanitising anyway; they are still checked for their type.
      if (i < bandCount) bands.push_back(element.get<double>());
    }
  }
  AudioEqualizerPreset preset = AudioEqualizerPreset::flat;
  if (const nlohmann::json* raw = reader.raw("preset")) {
    preset = AudioEqualizerPreset::fromJson(*raw, reader.keyPath("preset"));
  }
  const bool nightCompression = reader.boolOr("nightCompression", false);
  const double audioDelayMs = reader.doubleOr("audioDelayMs", 0);
  const double stereoBalance = reader.doubleOr("stereoBalance", 0);
  const bool monoDownmix = reader.boolOr("monoDownmix", false);
  // With no bandsDB key the list is still empty here and the constructor fills in ten zeros.
  return AudioEqualizerConfig(isEnabled, preampBoost, std::move(bands), preset, nightCompression, audioDelayMs,
                              stereoBalance, monoDownmix);
}

}  // namespace strevio

// Covers the same fields that equality compares, so equal records get equal hashes; a field added
// to the record belongs here too.
std::size_t std::hash<strevio::AudioEqualizerConfig>::operator()(
    const strevio::AudioEqualizerConfig& config) const noexcept {
  std::size_t seed = std::hash<bool>{}(config.isEnabled);
  platform::hashCombine(seed, std::hash<double>{}(config.preampBoost));
  // The length goes in before the gains because bandsDB can be written directly and need not hold
  // ten entries.
  platform::hashCombine(seed, config.bandsDB.size());
  for (const double gain : config.bandsDB) platform::hashCombine(seed, std::hash<double>{}(gain));
  platform::hashCombine(seed, std::hash<strevio::AudioEqualizerPreset>{}(config.preset));
  platform::hashCombine(seed, std::hash<bool>{}(config.nightCompression));
  platform::hashCombine(seed, std::hash<double>{}(config.audioDelayMs));
  platform::hashCombine(seed, std::hash<double>{}(config.stereoBalance));
  platform::hashCombine(seed, std::hash<bool>{}(config.monoDownmix));
  return seed;
}
