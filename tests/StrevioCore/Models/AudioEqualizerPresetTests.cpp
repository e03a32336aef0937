/*
 * Pins the equalizer presets: their order, their raw strings and the ten gains behind each. The
 * raw value serves as id and as JSON form, so renaming one would break the reading of stored
 * settings. The gains are what applyPreset() copies into a config, except for custom.
 */
#include "StrevioCore/Models/AudioEqualizerPreset.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

TEST(AudioEqualizerPreset, AllCasesInOrder) {
  std::string joined;
  for (AudioEqualizerPreset preset : AudioEqualizerPreset::allCases()) {
    // Joining the names checks order and completeness in one comparison. Each name adds a space,
    // hence the one at the end of the expected text.
    joined += std::string(preset.rawValue()) + " ";
    EXPECT_EQ(preset.id(), preset.rawValue());
    EXPECT_EQ(AudioEqualizerPreset::fromRawValue(preset.rawValue()), preset);
    EXPECT_EQ(AudioEqualizerPreset::fromJson(preset.toJson()), preset);
    EXPECT_EQ(preset.enablesNightCompression(), preset == AudioEqualizerPreset::nightMode);
  }
  EXPECT_EQ(joined, "flat voiceBoost nightMode cinemaBass acoustic electronic podcast custom ");
}

// Neither letter case nor surrounding blanks are forgiven. The lookup reports a mismatch as an
// empty optional, while JSON decoding throws.
TEST(AudioEqualizerPreset, RawValuesAreCaseSensitive) {
  for (const char* text : {"Flat", "FLAT", "nightmode", " flat", ""}) {
    EXPECT_FALSE(AudioEqualizerPreset::fromRawValue(text).has_value()) << text;
    EXPECT_THROW(AudioEqualizerPreset::fromJson(std::string(text)), platform::JsonDecodingError) << text;
  }
}

// Gains are in band order, lowest frequency first. Custom has zeros because its real gains live in
// the config.
TEST(AudioEqualizerPreset, GainTables) {
  struct Row {
    AudioEqualizerPreset preset;
    std::array<double, 10> gains;
  };
  const Row rows[] = {
      {AudioEqualizerPreset::flat, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {AudioEqualizerPreset::voiceBoost, {-3.5, -2.5, -1, 1, 3, 4.5, 5.5, 4, 1.5, -1}},
      {AudioEqualizerPreset::nightMode, {-5.5, -4, -1.5, 1.5, 3, 4, 3.5, 2, -0.5, -2}},
      {AudioEqualizerPreset::cinemaBass, {5.5, 4.5, 2.5, 0.5, -0.5, 0, 1.5, 2.5, 3, 2}},
      {AudioEqualizerPreset::acoustic, {2, 1.5, 1, 0.5, 1.5, 1.5, 2, 2.5, 2, 1}},
      {AudioEqualizerPreset::electronic, {4.5, 3.5, 1, -1, -1.5, 0.5, 2, 3.5, 4, 3}},
      {AudioEqualizerPreset::podcast, {-4.5, -3, -1, 2, 3.5, 4.5, 3.5, 2, 0, -1.5}},
      {AudioEqualizerPreset::custom, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows) EXPECT_EQ(row.preset.defaultBandsDB(), row.gains) << row.preset.rawValue();
}

}  // namespace
}  // namespace strevio
