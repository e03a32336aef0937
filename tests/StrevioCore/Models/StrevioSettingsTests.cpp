/*
 * Pins what the settings record promises: its default values, the limits on its numbers, and how
 * it reads and writes JSON. Numbers are brought into range both by the constructor and by
 * decoding, whereas a value of the wrong type makes decoding throw. A missing or null key reads as
 * the default, so several tests compare a decoded record with a default-constructed one and rest
 * on the values that DefaultRecord checks. The round-trip test then ties writing to reading, in
 * memory and through text.
 */
#include "StrevioCore/Models/StrevioSettings.h"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace strevio {
namespace {

// Used as input alone: NaN compares unequal even to itself, so an expected value of NaN could not
// be checked with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Malformed text makes nlohmann throw its own parse error before fromJson runs. A row that expects
// platform::JsonDecodingError must therefore be well-formed JSON whose content is refused.
StrevioSettings decode(const char* text) { return StrevioSettings::fromJson(nlohmann::json::parse(text)); }

// Varies the three numbers and holds the other arguments at their defaults. The constructor takes
// its arguments by position and the opacity comes far behind the other two numbers, so a swapped
// pair of numbers or flags would still compile.
StrevioSettings withNumbers(double playbackRate, double volume, double windowOpacity) {
  return StrevioSettings(playbackRate, volume, false, true, true, true, DualSubtitleStyle::defaultStyle(),
                         VideoAdjustmentConfig::neutral(), false, false, AudioEqualizerConfig::neutral(), windowOpacity,
                         true, false, false, PlaylistRepeatMode::off, false, false, false, true);
}

TEST(StrevioSettings, DefaultRecord) {
  const StrevioSettings settings;
  EXPECT_EQ(settings.playbackRate, 1);
  // Exact comparison works because the same decimal literal gives the same double on both sides;
  // no arithmetic lies between them.
  EXPECT_EQ(settings.volume, 0.85);
  EXPECT_FALSE(settings.isMuted);
  EXPECT_TRUE(settings.resumePlayback);
  EXPECT_TRUE(settings.autoLoadSidecarSubtitles);
  EXPECT_TRUE(settings.dualSubtitleEnabled);
  EXPECT_EQ(settings.subtitleStyle, DualSubtitleStyle::defaultStyle());
  EXPECT_EQ(settings.adjustments, VideoAdjustmentConfig::neutral());
  EXPECT_FALSE(settings.hideDockIcon);
  EXPECT_FALSE(settings.isPinnedOnTop);
  EXPECT_EQ(settings.equalizer, AudioEqualizerConfig::neutral());
  EXPECT_EQ(settings.windowOpacity, 1);
  EXPECT_TRUE(settings.autoRemuxUnsupportedContainers);
  EXPECT_FALSE(settings.autoQueueFolderMedia);
  EXPECT_FALSE(settings.allowProtectedFolderAutoScan);
  EXPECT_EQ(settings.repeatMode, PlaylistRepeatMode::off);
  EXPECT_FALSE(settings.isShuffleEnabled);
  EXPECT_FALSE(settings.finderQuickPreviewEnabled);
  EXPECT_FALSE(settings.finderQuickPreviewIncludeAudio);
  EXPECT_TRUE(settings.finderQuickPreviewSpaceCloses);
  EXPECT_EQ(StrevioSettings::defaultSettings(), settings);
  // An empty object supplies no key, so this shows that each field falls back to the default
  // checked above.
  EXPECT_EQ(decode("{}"), settings);
}

TEST(StrevioSettings, Ranges) {
  // The extra parentheses keep the comma inside the braces from being read as a separator of macro
  // arguments.
  EXPECT_EQ(StrevioSettings::playbackRateRange, (ClosedRange{0.25, 4}));
  EXPECT_EQ(StrevioSettings::volumeRange, (ClosedRange{0, 1}));
  EXPECT_EQ(StrevioSettings::windowOpacityRange, (ClosedRange{0.3, 1}));
}

TEST(StrevioSettings, InitialiserSanitises) {
  struct Row {
    double rate, volume, opacity;
    double expectedRate, expectedVolume, expectedOpacity;
  };
  // Finite values go to the nearest bound: a rate of 10 becomes 4 and an opacity of 0 becomes 0.3.
  // Non-finite values give the default instead of a bound, which shows where the two differ: a
  // rate of minus infinity gives 1, not 0.25, and a volume of plus infinity gives 0.85, not 1.
  const Row rows[] = {
      {-kInf, kNaN, kInf, 1, 0.85, 1}, {10, 2, 0, 4, 1, 0.3},          {0.1, -1, 5, 0.25, 0, 1},
      {kNaN, kInf, kNaN, 1, 0.85, 1},  {1.5, 0.5, 0.6, 1.5, 0.5, 0.6},
  };
  for (const auto& row : rows) {
    const StrevioSettings settings = withNumbers(row.rate, row.volume, row.opacity);
    EXPECT_EQ(settings.playbackRate, row.expectedRate);
    EXPECT_EQ(settings.volume, row.expectedVolume);
    EXPECT_EQ(settings.windowOpacity, row.expectedOpacity);
  }

  AudioEqualizerConfig loud = AudioEqualizerConfig::neutral();
  loud.preampBoost = 50;
  // A single band at 40 tests two repairs at once: the list is filled up to ten bands, and the
  // given band is lowered to 12.
  loud.bandsDB = {40};
  DualSubtitleStyle style = DualSubtitleStyle::defaultStyle();
  style.fontSize = 100;
  VideoAdjustmentConfig adjustments = VideoAdjustmentConfig::neutral();
  adjustments.gamma = kInf;
  // The flags here are the opposite of their defaults, so the ones checked below would fail if the
  // constructor ignored its argument. The nested records are spoiled beforehand by plain
  // assignment, which leaves the repair to this constructor.
  const StrevioSettings nested(1, 1, true, false, false, false, style, adjustments, true, true, loud, 1, false, true,
                               true, PlaylistRepeatMode::repeatOne, true, true, true, false);
  EXPECT_EQ(nested.equalizer.preampBoost, 3);
  EXPECT_EQ(nested.equalizer.bandsDB.size(), 10U);
  EXPECT_EQ(nested.equalizer.bandsDB[0], 12);
  EXPECT_EQ(nested.subtitleStyle.fontSize, 48);
  // An infinite gamma falls back to 1, as the non-finite numbers at the top level fall back to
  // their defaults.
  EXPECT_EQ(nested.adjustments.gamma, 1);
  EXPECT_TRUE(nested.isMuted);
  EXPECT_FALSE(nested.resumePlayback);
  EXPECT_EQ(nested.repeatMode, PlaylistRepeatMode::repeatOne);
  EXPECT_FALSE(nested.finderQuickPreviewSpaceCloses);
}

TEST(StrevioSettings, NullBehavesAsMissing) {
  // Covers a flag, a number, nested records and the repeat mode, since null must count as missing
  // for each kind of value and not as a wrong type. A null in place of the whole record is
  // refused, as WrongTypesFailTheWholeRecord shows.
  const StrevioSettings settings = decode(R"({"dualSubtitleEnabled": null, "volume": null, "subtitleStyle": null,
                                              "equalizer": null, "repeatMode": null, "adjustments": null})");
  EXPECT_EQ(settings, StrevioSettings());
}

TEST(StrevioSettings, ReadsGivenBooleans) {
  // Both flags default to true, so an explicit false has to be told apart from a missing key.
  // Comparing whole records also shows that no other field moved.
  const StrevioSettings settings = decode(R"({"resumePlayback": false, "finderQuickPreviewSpaceCloses": false})");
  StrevioSettings expected;
  expected.resumePlayback = false;
  expected.finderQuickPreviewSpaceCloses = false;
  EXPECT_EQ(settings, expected);
}

TEST(StrevioSettings, DecodingSanitisesNumbers) {
  struct Row {
    const char* input;
    double rate, volume, opacity;
  };
  // Keys left out of a row must give the defaults, so {"volume": 2} expects 1, 1, 1: default rate,
  // clamped volume, default opacity. The rate 1e308 is huge but still finite, so it is clamped to
  // 4 and does not fall back to 1.
  const Row rows[] = {
      {R"({"volume": 2})", 1, 1, 1},
      {R"({"volume": -1})", 1, 0, 1},
      {R"({"playbackRate": 10})", 4, 0.85, 1},
      {R"({"playbackRate": 0.1})", 0.25, 0.85, 1},
      {R"({"windowOpacity": 0})", 1, 0.85, 0.3},
      {R"({"playbackRate": 1e308, "volume": 0.5, "windowOpacity": 0.75})", 4, 0.5, 0.75},
  };
  for (const auto& row : rows) {
    const StrevioSettings settings = decode(row.input);
    EXPECT_EQ(settings.playbackRate, row.rate) << row.input;
    EXPECT_EQ(settings.volume, row.volume) << row.input;
    EXPECT_EQ(settings.windowOpacity, row.opacity) << row.input;
  }
}

TEST(StrevioSettings, RepeatMode) {
  EXPECT_EQ(decode(R"({"repeatMode": "repeatAll"})").repeatMode, PlaylistRepeatMode::repeatAll);
  EXPECT_EQ(decode(R"({"repeatMode": "repeatOne"})").repeatMode, PlaylistRepeatMode::repeatOne);
  // Names must match exactly, and a number is not taken as a position in the enumeration. An
  // unknown mode fails the decoding; it does not quietly become off.
  for (const char* input : {R"({"repeatMode": "RepeatAll"})", R"({"repeatMode": "repeatall"})",
                            R"({"repeatMode": "shuffle"})", R"({"repeatMode": 1})"}) {
    EXPECT_THROW(decode(input), platform::JsonDecodingError) << input;
  }
}

TEST(StrevioSettings, NestedRecords) {
  // The one band given is lowered from 30 to 12 and the remaining nine stay neutral, as do the
  // equalizer keys that are left out.
  const StrevioSettings eq = decode(R"({"equalizer": {"bandsDB": [30]}})");
  AudioEqualizerConfig expected = AudioEqualizerConfig::neutral();
  expected.bandsDB[0] = 12;
  EXPECT_EQ(eq.equalizer, expected);

  // The style is given with five keys because, unlike the equalizer and the adjustments, it does
  // not accept a partial object: fontSize alone is among the failures below.
  const StrevioSettings style = decode(R"({"subtitleStyle": {"fontSize": 100, "glassBackdropOpacity": 0.5,
      "primaryColorHex": "#FFFFFF", "secondaryColorHex": "#00FF00", "bottomPadding": 40}})");
  EXPECT_EQ(style.subtitleStyle.fontSize, 48);
  EXPECT_EQ(style.subtitleStyle.secondaryColorHex, "#00FF00");

  // Contrast 9 is lowered to 2, while the missing gamma reads as 1.
  const StrevioSettings adjustments = decode(R"({"adjustments": {"contrast": 9}})");
  EXPECT_EQ(adjustments.adjustments.contrast, 2);
  EXPECT_EQ(adjustments.adjustments.gamma, 1);

  // A nested failure passes out through the settings decoder; the nested record is not replaced by
  // its default. The string "1" is not converted to a number for gamma either.
  const char* failures[] = {
      R"({"subtitleStyle": {"fontSize": 30}})", R"({"subtitleStyle": "large"})", R"({"equalizer": {"preset": "Flat"}})",
      R"({"equalizer": {"bandsDB": "loud"}})",  R"({"equalizer": []})",          R"({"adjustments": 1})",
      R"({"adjustments": {"gamma": "1"}})",
  };
  for (const char* input : failures) EXPECT_THROW(decode(input), platform::JsonDecodingError) << input;
}

TEST(StrevioSettings, WrongTypesFailTheWholeRecord) {
  // Nothing is converted between types: 0 does not stand for false, true does not stand for 1, and
  // "false" is not a flag. The last two rows check that the record itself must be an object.
  const char* failures[] = {
      R"({"volume": "loud"})",
      R"({"isMuted": 0})",
      R"({"playbackRate": true})",
      R"({"hideDockIcon": "false"})",
      R"({"windowOpacity": [1]})",
      R"({"finderQuickPreviewEnabled": {}})",
      R"([])",
      R"(null)",
  };
  for (const char* input : failures) EXPECT_THROW(decode(input), platform::JsonDecodingError) << input;
}

TEST(StrevioSettings, UnknownKeysAreIgnored) {
  EXPECT_EQ(decode(R"({"futureSetting": {"x": 1}, "theme": "dark"})"), StrevioSettings());
}

TEST(StrevioSettings, EncodingWritesAllKeysAndRoundTrips) {
  const StrevioSettings settings;
  const nlohmann::json json = settings.toJson();
  // One key for each field listed in DefaultRecord, written even when the value is the default. A
  // new stored field has to raise this count.
  EXPECT_EQ(json.size(), 20U);
  EXPECT_EQ(json["repeatMode"], "off");
  EXPECT_TRUE(json["subtitleStyle"].is_object());
  EXPECT_TRUE(json["adjustments"].is_object());
  EXPECT_TRUE(json["equalizer"].is_object());
  EXPECT_EQ(StrevioSettings::fromJson(json), settings);

  // Through the written text too, as the library document stores it.
  const std::string text = platform::JsonWriter::write(json, platform::JsonStyle::pretty);
  // Equality is exact, so 0.85 must come back from its decimal text as the same double.
  EXPECT_EQ(StrevioSettings::fromJson(*platform::JsonReader::parse(text)), settings);

  // Values that differ from the defaults are needed here: a key lost in writing would decode as
  // its default, and the round trip of a default record would not notice.
  StrevioSettings changed = settings;
  changed.repeatMode = PlaylistRepeatMode::repeatAll;
  changed.equalizer.applyPreset(AudioEqualizerPreset::acoustic);
  changed.subtitleStyle.secondaryColorHex = "#123456";
  changed.volume = 0.3;
  EXPECT_EQ(StrevioSettings::fromJson(changed.toJson()), changed);
}

TEST(StrevioSettings, Equality) {
  const StrevioSettings base;
  // Each copy below differs from the base in a single value: one inside a list, one inside a
  // nested record and one plain flag. Equality must therefore reach into the nested records.
  StrevioSettings band = base;
  band.equalizer.bandsDB[7] = 1;
  EXPECT_NE(band, base);
  StrevioSettings colour = base;
  colour.subtitleStyle.secondaryColorHex = "#FFD167";
  EXPECT_NE(colour, base);
  StrevioSettings flag = base;
  flag.allowProtectedFolderAutoScan = true;
  EXPECT_NE(flag, base);
  StrevioSettings same = base;
  EXPECT_EQ(same, base);
}

}  // namespace
}  // namespace strevio
