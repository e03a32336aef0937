/*
 * Pins how an AudioEqualizerConfig is cleaned, judged as bypassed, changed by presets and coded as
 * JSON. Most tests copy neutral(), write its public fields directly and then call clamped(),
 * isBypassed() or applyPreset(). Field writes are stored as they come, so out-of-range values can
 * reach those methods. The constructor, clamped() and fromJson() are held to the same limits,
 * whichever way a value enters.
 */
#include "StrevioCore/Models/AudioEqualizerConfig.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>
#include <vector>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ten entries, one for each band frequency. Vectors compare by length as well as by value, so a
// check against this also catches a list that is too short or too long.
const std::vector<double> kZeros(10, 0.0);

// Puts the list in without any cleaning, so that wrong lengths and non-finite gains reach
// clamped() untouched.
AudioEqualizerConfig withBands(std::vector<double> bands) {
  AudioEqualizerConfig config = AudioEqualizerConfig::neutral();
  config.bandsDB = std::move(bands);
  return config;
}

TEST(AudioEqualizerConfig, Neutral) {
  const AudioEqualizerConfig& neutral = AudioEqualizerConfig::neutral();
  EXPECT_FALSE(neutral.isEnabled);
  EXPECT_EQ(neutral.preampBoost, 1);
  EXPECT_EQ(neutral.bandsDB, kZeros);
  EXPECT_EQ(neutral.preset, AudioEqualizerPreset::flat);
  EXPECT_FALSE(neutral.nightCompression);
  EXPECT_EQ(neutral.audioDelayMs, 0);
  EXPECT_EQ(neutral.stereoBalance, 0);
  EXPECT_FALSE(neutral.monoDownmix);
}

// Labels and frequencies are tied only by index: entry 5 is 1000 Hz and "1K", entry 9 is 16000 Hz
// and "16K". Reordering one table means reordering the other and the preset gains.
TEST(AudioEqualizerConfig, StaticTables) {
  EXPECT_EQ(AudioEqualizerConfig::bandFrequenciesHz,
            (std::array<double, 10>{32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}));
  EXPECT_EQ(AudioEqualizerConfig::bandLabels[5], "1K");
  EXPECT_EQ(AudioEqualizerConfig::bandLabels[9], "16K");
  EXPECT_EQ(AudioEqualizerConfig::bandGainRange, (ClosedRange{-12, 12}));
  EXPECT_EQ(AudioEqualizerConfig::preampBoostRange, (ClosedRange{1, 3}));
  EXPECT_EQ(AudioEqualizerConfig::audioDelayRangeMs, (ClosedRange{0, 2000}));
  EXPECT_EQ(AudioEqualizerConfig::balanceRange, (ClosedRange{-1, 1}));
}

// The result has ten gains whatever the input length: missing bands become 0 and extra ones are
// cut from the end. So {20, -20, NaN} gives 12, -12, 0 and then seven padded zeros.
TEST(AudioEqualizerConfig, ClampedBands) {
  struct Row {
    std::vector<double> input;
    std::vector<double> expected;
  };
  // Infinity is not treated as a very large gain. It becomes 0 like NaN, not the 12 that a plain
  // clamp would give.
  const Row rows[] = {
      {{20, -20, kNaN}, {12, -12, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{}, kZeros},
      {{kInf, -kInf, 3.5}, {0, 0, 3.5, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(withBands(row.input).clamped().bandsDB, row.expected);
  }
}

// One input feeds three fields, each with its own range. For 5 the preamp stops at 3, the delay
// keeps 5 ms and the balance stops at 1.
TEST(AudioEqualizerConfig, NumberSanitising) {
  struct Row {
    double input, preamp, delay, balance;
  };
  // Non-finite input falls back to the neutral value, which for the balance is the centre 0 and
  // not the lower limit -1. A finite -5 does go to -1.
  const Row rows[] = {
      {0.5, 1, 0.5, 0.5}, {5, 3, 5, 1},       {kNaN, 1, 0, 0}, {kInf, 1, 0, 0}, {-kInf, 1, 0, 0},
      {-5, 1, 0, -1},     {5000, 3, 2000, 1}, {-3, 1, 0, -1},  {2, 2, 2, 1},
  };
  for (const auto& row : rows) {
    const AudioEqualizerConfig config(true, row.input, {}, AudioEqualizerPreset::custom, true, row.input, row.input,
                                      true);
    // NaN is unequal to itself, so a NaN that slipped through would fail these comparisons.
    EXPECT_EQ(config.preampBoost, row.preamp) << row.input;
    EXPECT_EQ(config.audioDelayMs, row.delay) << row.input;
    EXPECT_EQ(config.stereoBalance, row.balance) << row.input;
    EXPECT_TRUE(config.isEnabled);
    EXPECT_TRUE(config.nightCompression);
    EXPECT_TRUE(config.monoDownmix);
    EXPECT_EQ(config.preset, AudioEqualizerPreset::custom);
  }
}

// Clamping touches the numbers only. The preamp drops from 9 to 3, while the preset stays podcast
// even though the bands are still all zero and do not match it.
TEST(AudioEqualizerConfig, ClampedKeepsSwitchesAndPreset) {
  AudioEqualizerConfig config = AudioEqualizerConfig::neutral();
  config.isEnabled = true;
  config.preset = AudioEqualizerPreset::podcast;
  config.preampBoost = 9;
  const AudioEqualizerConfig clamped = config.clamped();
  EXPECT_TRUE(clamped.isEnabled);
  EXPECT_EQ(clamped.preset, AudioEqualizerPreset::podcast);
  EXPECT_EQ(clamped.preampBoost, 3);
}

TEST(AudioEqualizerConfig, IsBypassed) {
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; kNaN is a namespace
    // constant and needs no capture.
    void (*change)(AudioEqualizerConfig&);
    bool bypassed;
  };
  const Row rows[] = {
      {"neutral", [](AudioEqualizerConfig&) {}, true},
      {"enabled with zero bands", [](AudioEqualizerConfig& c) { c.isEnabled = true; }, true},
      {"preamp 1.01", [](AudioEqualizerConfig& c) { c.preampBoost = 1.01; }, true},
      {"preamp 1.02", [](AudioEqualizerConfig& c) { c.preampBoost = 1.02; }, false},
      {"enabled band 0.05",
       [](AudioEqualizerConfig& c) {
         c.isEnabled = true;
         c.bandsDB[3] = 0.05;
       },
       true},
      {"enabled band 0.06",
       [](AudioEqualizerConfig& c) {
         c.isEnabled = true;
         c.bandsDB[3] = 0.06;
       },
       false},
      {"enabled band -0.06",
       [](AudioEqualizerConfig& c) {
         // A cut counts like a boost, and the last band is used here so that a scan stopping early
         // would be noticed.
         c.isEnabled = true;
         c.bandsDB[9] = -0.06;
       },
       false},
      {"disabled band 6", [](AudioEqualizerConfig& c) { c.bandsDB[0] = 6; }, true},
      {"night compression disabled", [](AudioEqualizerConfig& c) { c.nightCompression = true; }, true},
      {"night compression enabled",
       [](AudioEqualizerConfig& c) {
         c.nightCompression = true;
         c.isEnabled = true;
       },
       false},
      {"delay 0.99", [](AudioEqualizerConfig& c) { c.audioDelayMs = 0.99; }, true},
      {"delay 1", [](AudioEqualizerConfig& c) { c.audioDelayMs = 1; }, false},
      {"balance 0.01", [](AudioEqualizerConfig& c) { c.stereoBalance = 0.01; }, true},
      {"balance -0.01", [](AudioEqualizerConfig& c) { c.stereoBalance = -0.01; }, true},
      {"balance -0.011", [](AudioEqualizerConfig& c) { c.stereoBalance = -0.011; }, false},
      {"mono", [](AudioEqualizerConfig& c) { c.monoDownmix = true; }, false},
      {"NaN everywhere",
       [](AudioEqualizerConfig& c) {
         // NaN has to count as no change in each numeric field, without clamped() being called
         // first. Comparisons with NaN are false, so a check written as "not within tolerance"
         // would turn this result around.
         c.isEnabled = true;
         c.preampBoost = kNaN;
         c.bandsDB[0] = kNaN;
         c.audioDelayMs = kNaN;
         c.stereoBalance = kNaN;
       },
       true},
  };
  for (const auto& row : rows) {
    // Each row starts from a fresh copy, so changes from earlier rows do not add up.
    AudioEqualizerConfig config = AudioEqualizerConfig::neutral();
    row.change(config);
    EXPECT_EQ(config.isBypassed(), row.bypassed) << row.name;
  }
}

// A preset owns the bands, isEnabled and nightCompression. Preamp, delay, balance and mono belong
// to the listener and must survive the whole sequence, which is why they get non-neutral values
// first.
TEST(AudioEqualizerConfig, ApplyPresetSequence) {
  AudioEqualizerConfig config = AudioEqualizerConfig::neutral();
  config.preampBoost = 2;
  config.audioDelayMs = 150;
  config.stereoBalance = 0.5;
  config.monoDownmix = true;

  config.applyPreset(AudioEqualizerPreset::nightMode);
  const auto& night = AudioEqualizerPreset(AudioEqualizerPreset::nightMode).defaultBandsDB();
  EXPECT_TRUE(config.isEnabled);
  EXPECT_TRUE(config.nightCompression);
  EXPECT_EQ(config.bandsDB, std::vector<double>(night.begin(), night.end()));
  EXPECT_EQ(config.preset, AudioEqualizerPreset::nightMode);

  // Choosing custom changes the preset field alone. The night mode bands and compression stay, and
  // the all-zero gain table of custom is not copied over them.
  AudioEqualizerConfig beforeCustom = config;
  config.applyPreset(AudioEqualizerPreset::custom);
  beforeCustom.preset = AudioEqualizerPreset::custom;
  EXPECT_EQ(config, beforeCustom);

  // Flat also switches the equalizer off, unlike the other presets applied here.
  config.applyPreset(AudioEqualizerPreset::flat);
  EXPECT_FALSE(config.isEnabled);
  EXPECT_FALSE(config.nightCompression);
  EXPECT_EQ(config.bandsDB, kZeros);
  EXPECT_EQ(config.preset, AudioEqualizerPreset::flat);
  EXPECT_EQ(config.preampBoost, 2);
  EXPECT_EQ(config.audioDelayMs, 150);
  EXPECT_EQ(config.stereoBalance, 0.5);
  EXPECT_TRUE(config.monoDownmix);
}

// Night compression must not leak into the next preset. Only custom leaves it as it was.
TEST(AudioEqualizerConfig, ApplyOtherPresetsDisablesNightCompression) {
  AudioEqualizerConfig config = AudioEqualizerConfig::neutral();
  config.applyPreset(AudioEqualizerPreset::nightMode);
  config.applyPreset(AudioEqualizerPreset::cinemaBass);
  EXPECT_TRUE(config.isEnabled);
  EXPECT_FALSE(config.nightCompression);
  EXPECT_EQ(config.bandsDB, (std::vector<double>{5.5, 4.5, 2.5, 0.5, -0.5, 0, 1.5, 2.5, 3, 2}));
}

// Each of the eight fields is written, defaults included. The round trip is exact because the
// preset gains lie within the limits that decoding applies.
TEST(AudioEqualizerConfig, EncodesAllKeys) {
  AudioEqualizerConfig config = AudioEqualizerConfig::neutral();
  config.applyPreset(AudioEqualizerPreset::voiceBoost);
  const nlohmann::json json = config.toJson();
  EXPECT_EQ(json.size(), 8U);
  EXPECT_EQ(json["preset"], "voiceBoost");
  EXPECT_EQ(json["isEnabled"], true);
  EXPECT_EQ(json["bandsDB"].size(), 10U);
  EXPECT_EQ(json["bandsDB"][0], -3.5);
  EXPECT_EQ(AudioEqualizerConfig::fromJson(json), config);
}

// A missing key or a null takes the neutral value, unknown keys are ignored, and numbers out of
// range are clamped, so a delay of 5000 is read as 2000.
TEST(AudioEqualizerConfig, TolerantDecoding) {
  EXPECT_EQ(AudioEqualizerConfig::fromJson(nlohmann::json::object()), AudioEqualizerConfig::neutral());

  const AudioEqualizerConfig bands = AudioEqualizerConfig::fromJson(nlohmann::json::parse(R"({"bandsDB": [3]})"));
  EXPECT_EQ(bands.bandsDB, (std::vector<double>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  EXPECT_EQ(AudioEqualizerConfig::fromJson(nlohmann::json::parse(R"({"preampBoost": 10})")).preampBoost, 3);

  const AudioEqualizerConfig nulls = AudioEqualizerConfig::fromJson(nlohmann::json::parse(
      R"({"isEnabled": null, "preampBoost": null, "bandsDB": null, "preset": null, "extra": "ignored"})"));
  EXPECT_EQ(nulls, AudioEqualizerConfig::neutral());

  const AudioEqualizerConfig read = AudioEqualizerConfig::fromJson(nlohmann::json::parse(
      R"({"isEnabled": true, "preset": "podcast", "nightCompression": true, "audioDelayMs": 5000,
          "stereoBalance": -0.25, "monoDownmix": true})"));
  EXPECT_TRUE(read.isEnabled);
  EXPECT_EQ(read.preset, AudioEqualizerPreset::podcast);
  EXPECT_TRUE(read.nightCompression);
  EXPECT_EQ(read.audioDelayMs, 2000);
  EXPECT_EQ(read.stereoBalance, -0.25);
  EXPECT_TRUE(read.monoDownmix);
}

// Tolerance ends at the type: a present, non-null value of the wrong kind throws instead of
// falling back. A null is accepted in place of the whole band list but not as one of its elements.
// The last row shows that elements beyond the ten that are kept are still checked.
TEST(AudioEqualizerConfig, DecodingFailures) {
  const char* inputs[] = {
      R"({"preset": "Flat"})",
      R"({"preset": "loud"})",
      R"({"preset": 3})",
      R"({"preampBoost": "2"})",
      R"({"isEnabled": 1})",
      R"({"bandsDB": 3})",
      R"({"bandsDB": [1, "2"]})",
      R"({"bandsDB": [1, null]})",
      R"({"monoDownmix": "true"})",
      R"({"audioDelayMs": [1]})",
      R"([])",
      R"("flat")",
      R"({"bandsDB": [0,0,0,0,0,0,0,0,0,0,0,"x"]})",
  };
  for (const char* input : inputs) {
    // The inputs are all valid JSON, so the exception has to come from fromJson() and not from the
    // parser, whose errors have another type.
    EXPECT_THROW(AudioEqualizerConfig::fromJson(nlohmann::json::parse(input)), platform::JsonDecodingError) << input;
  }
}

TEST(AudioEqualizerConfig, EqualityAndHashing) {
  AudioEqualizerConfig a = AudioEqualizerConfig::neutral();
  AudioEqualizerConfig b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<AudioEqualizerConfig>{}(a), std::hash<AudioEqualizerConfig>{}(b));
  b.bandsDB[4] = 0.5;
  EXPECT_NE(a, b);
  b = a;
  // An eleventh band of 0 makes the configs unequal, since equality compares the stored list and
  // not its clamped form.
  b.bandsDB.push_back(0);
  EXPECT_NE(a, b);
  // Clamping a neutral config changes nothing, so both elements are equal and the set keeps one.
  std::unordered_set<AudioEqualizerConfig> set{a, a.clamped()};
  EXPECT_EQ(set.size(), 1U);
}

}  // namespace
}  // namespace strevio
