/*
 * Checks the limits, the progress figure and the JSON form of a playback status record. The
 * constructor brings times and volume into range, but decoding stores what the JSON holds, so
 * progress() has to cope with negative values by itself. Each test starts from sample() and
 * changes one or two values.
 */
#include "TarnKit/System/AlcrinthLiveStatus.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using test::sampleTime;
using test::with;
using test::without;

AlcrinthLiveStatus sample(double elapsed = 50, double duration = 200, double volume = 0.8) {
  return AlcrinthLiveStatus(sampleTime(), 321, "Song", "Artist", "Album", "Hi-Res", true, elapsed, duration, volume);
}

TEST(AlcrinthLiveStatusTests, TheConstructorLimitsTimesAndVolume) {
  const auto status = sample(-5, 200, 1.7);
  EXPECT_EQ(status.elapsedSeconds, 0);
  EXPECT_EQ(status.durationSeconds, 200);
  EXPECT_EQ(status.volume, 1);
  EXPECT_EQ(sample(10, -3, -0.5).durationSeconds, 0);
  EXPECT_EQ(sample(10, -3, -0.5).volume, 0);
  // Elapsed time has no upper limit, not even the duration; progress() does the capping.
  EXPECT_EQ(sample(300, 200).elapsedSeconds, 300);
}

TEST(AlcrinthLiveStatusTests, Progress) {
  struct Row {
    double elapsed, duration, progress;
  };
  // 50 of 200 gives 0.25, and 250 of 200 would give 1.25 but stops at 1. A zero duration gives 0
  // instead of a division by zero.
  const std::vector<Row> rows = {{50, 200, 0.25}, {250, 200, 1}, {200, 200, 1}, {40, 0, 0}, {0, 200, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.elapsed);
    EXPECT_EQ(sample(row.elapsed, row.duration).progress(), row.progress);
  }
  const auto json = sample().toJson();
  EXPECT_EQ(AlcrinthLiveStatus::fromJson(with(json, "durationSeconds", -10)).progress(), 0);
  // The stored -10 survives decoding, yet progress does not fall below 0.
  const auto behind = AlcrinthLiveStatus::fromJson(with(json, "elapsedSeconds", -10));
  EXPECT_EQ(behind.elapsedSeconds, -10);
  EXPECT_EQ(behind.progress(), 0);
}

TEST(AlcrinthLiveStatusTests, EveryKeyIsRequired) {
  const auto json = sample().toJson();
  EXPECT_EQ(json.size(), 10u);
  EXPECT_EQ(AlcrinthLiveStatus::decode(sample().encoded()), sample());
  for (const auto& [key, value] : json.items()) {
    SCOPED_TRACE(key);
    EXPECT_THROW(AlcrinthLiveStatus::fromJson(without(json, key)), platform::JsonDecodingError);
    EXPECT_THROW(AlcrinthLiveStatus::fromJson(with(json, key, nullptr)), platform::JsonDecodingError);
  }
  // The constructor would cut this volume to 1.
  EXPECT_EQ(AlcrinthLiveStatus::fromJson(with(json, "volume", 3)).volume, 3);
  EXPECT_THROW(AlcrinthLiveStatus::fromJson(with(json, "isPlaying", "yes")), platform::JsonDecodingError);
}

}  // namespace
}  // namespace tarn
