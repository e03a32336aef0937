/*
 * Checks an audio status record with its list of app channels: the derived counts, the limits set
 * on construction, and the JSON form. Limits belong to the constructors alone; decoding requires
 * each key that encoding the sample writes, yet keeps out-of-range volumes as they were stored.
 * Encoding refuses numbers that JSON cannot express.
 */
#include "TarnKit/System/ZandricLiveStatus.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using test::sampleTime;
using test::with;
using test::without;

// The one id also supplies the bundle-style identifier and the name, so channels with different
// ids differ in all three.
ZandricAudioAppItem channel(std::string id, bool playing, bool muted, double volume = 1, float rms = 0.1f) {
  return ZandricAudioAppItem(id, "com.example." + id, id, playing, muted, volume, rms);
}

// The three channels cover playing, playing but muted, and muted while silent. A muted channel
// does not count as playing, so the playing count is 1, while the muted count is 2 whether or not
// the channel plays.
ZandricLiveStatus sample() {
  return ZandricLiveStatus(sampleTime(), 900, 0.75, "Speakers",
                           {channel("music", true, false), channel("call", true, true), channel("mail", false, true)});
}

TEST(ZandricLiveStatusTests, CountsPlayingAndMutedChannels) {
  EXPECT_EQ(sample().activePlayingCount(), 1);
  EXPECT_EQ(sample().mutedCount(), 2);
  const ZandricLiveStatus empty(sampleTime(), 900, 0.5, "Speakers", {});
  EXPECT_EQ(empty.activePlayingCount(), 0);
  EXPECT_EQ(empty.mutedCount(), 0);
}

// Channel volume is held between 0 and 2, so 2.5 becomes 2 and -1 becomes 0. The level has a floor
// of 0 but no ceiling at 1, as 7.5 passes unchanged. Master volume has the narrower range of 0 to
// 1.
TEST(ZandricLiveStatusTests, TheConstructorsLimitVolumesAndLevels) {
  struct Row {
    double volume;
    float rms;
    double storedVolume;
    float storedRms;
  };
  const std::vector<Row> rows = {
      {2.5, -0.2f, 2, 0},
      {-1, 0.4f, 0, 0.4f},
      {1.25, 7.5f, 1.25, 7.5f},
      {2, 0, 2, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.volume);
    const auto item = channel("a", false, false, row.volume, row.rms);
    EXPECT_EQ(item.volume, row.storedVolume);
    EXPECT_EQ(item.rmsLevel, row.storedRms);
  }
  EXPECT_EQ(ZandricLiveStatus(sampleTime(), 1, 1.4, "x", {}).masterVolume, 1);
  EXPECT_EQ(ZandricLiveStatus(sampleTime(), 1, -0.4, "x", {}).masterVolume, 0);
}

TEST(ZandricLiveStatusTests, LevelsAreWrittenAsShortFloats) {
  const auto json = nlohmann::json::parse(channel("a", true, false, 1, 0.1f).encoded());
  // Widening 0.1f to double before printing would give 0.10000000149011612, so the level has to be
  // written with the digits a float needs.
  EXPECT_EQ(json["rmsLevel"].dump(), "0.1");
  EXPECT_NE(channel("a", true, false, 1, 0.3f).encoded().find("\"rmsLevel\":0.3"), std::string::npos);
}

TEST(ZandricLiveStatusTests, DecodingIsStrictAndKeepsStoredValues) {
  // The object needs a name because items() refers to it during the loop and would outlive a
  // temporary.
  const auto json = sample().toJson();
  EXPECT_EQ(ZandricLiveStatus::decode(sample().encoded()), sample());
  for (const auto& [key, value] : json.items()) {
    SCOPED_TRACE(key);
    EXPECT_THROW(ZandricLiveStatus::fromJson(without(json, key)), platform::JsonDecodingError);
  }
  const auto item = channel("a", true, false).toJson();
  for (const auto& [key, value] : item.items()) {
    SCOPED_TRACE(key);
    // One bad channel fails the whole status.
    EXPECT_THROW(ZandricLiveStatus::fromJson(with(json, "channels", {item, without(item, key)})),
                 platform::JsonDecodingError);
  }
  // A volume of 3 is above the constructor's limit of 2, yet it survives both decoding and
  // encoding, so a stored record is not altered by reading it.
  const auto loud = ZandricAudioAppItem::fromJson(with(item, "volume", 3));
  EXPECT_EQ(loud.volume, 3);
  EXPECT_EQ(nlohmann::json::parse(loud.encoded())["volume"], 3);
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so it is rejected instead of
  // becoming infinity.
  EXPECT_THROW(ZandricAudioAppItem::fromJson(with(item, "rmsLevel", 1e39)), platform::JsonDecodingError);
  EXPECT_THROW(ZandricAudioAppItem::fromJson(with(item, "isMuted", 0)), platform::JsonDecodingError);
  EXPECT_THROW(ZandricLiveStatus::fromJson(with(json, "masterVolume", nullptr)), platform::JsonDecodingError);
}

// JSON has no form for NaN, so encoding throws. The fields are set directly after construction to
// get past the constructor's limits, and the sample is rebuilt in between so that the second check
// depends on the master volume alone.
TEST(ZandricLiveStatusTests, ANonFiniteLevelCannotBeEncoded) {
  auto status = sample();
  status.channels[1].rmsLevel = std::nanf("");
  EXPECT_THROW((void)status.encoded(), platform::JsonEncodingError);
  status = sample();
  status.masterVolume = std::nan("");
  EXPECT_THROW((void)status.encoded(), platform::JsonEncodingError);
}

}  // namespace
}  // namespace tarn
