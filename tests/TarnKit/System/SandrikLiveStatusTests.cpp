/*
 * Checks a focus session record that decodes leniently: only the timestamp and the sender are
 * required, and other missing keys take defaults. Decoded values then pass through the same limits
 * as constructor arguments, so a decoded record is always within range. A value of the wrong type
 * is still an error. The tests add one key at a time to the minimal document or build the record
 * with sample().
 */
#include "TarnKit/System/SandrikLiveStatus.h"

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

// The smallest document that decodes. Its time is the one sampleTime() returns, so the result can
// be compared with a constructed record.
const nlohmann::json minimal = {{"timestamp", "2026-01-31T09:15:00Z"}, {"senderPID", 55}};

SandrikLiveStatus sample(int64_t remaining = 600, int64_t total = 1500) {
  return SandrikLiveStatus(sampleTime(), 55, true, false, "deep50", remaining, total, "Write", "t1", "Draft", "Book",
                           true, 3, 12, false, true, 80, 2, 4, 3600.5, false);
}

TEST(SandrikLiveStatusTests, AMinimalFileTakesEveryDefault) {
  const auto status = SandrikLiveStatus::fromJson(minimal);
  const SandrikLiveStatus expected(sampleTime(), 55, false, false, "pomodoro25", 1500, 1500, "", std::nullopt,
                                   std::nullopt, std::nullopt, false, 0, 0, false, false, 0, 0, 0, 0, false);
  EXPECT_EQ(status, expected);
  // The defaults leave 1500 of 1500 seconds, so nothing has been done yet.
  EXPECT_EQ(status.progress(), 0);
}

TEST(SandrikLiveStatusTests, PresentValuesGetTheConstructorsLimits) {
  struct Row {
    std::string key;
    nlohmann::json value;
    // A pointer to member lets one loop check a different field in each row.
    int64_t SandrikLiveStatus::*field;
    int64_t stored;
  };
  // The score is kept between 0 and 100, the total is at least 1, which keeps the division in
  // progress() valid, and the other counts are at least 0. A null acts like a missing key, so
  // remainingSeconds falls back to 1500 and not to 0.
  const std::vector<Row> rows = {
      {"focusScorePercent", 140, &SandrikLiveStatus::focusScorePercent, 100},
      {"focusScorePercent", -3, &SandrikLiveStatus::focusScorePercent, 0},
      {"totalSeconds", 0, &SandrikLiveStatus::totalSeconds, 1},
      {"remainingSeconds", -20, &SandrikLiveStatus::remainingSeconds, 0},
      {"remainingSeconds", nullptr, &SandrikLiveStatus::remainingSeconds, 1500},
      {"lockedAppsCount", -1, &SandrikLiveStatus::lockedAppsCount, 0},
      {"blockedDomainsCount", -1, &SandrikLiveStatus::blockedDomainsCount, 0},
      {"completedSessionsToday", -1, &SandrikLiveStatus::completedSessionsToday, 0},
      {"currentStreakDays", -9, &SandrikLiveStatus::currentStreakDays, 0},
      {"currentStreakDays", 9, &SandrikLiveStatus::currentStreakDays, 9},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key + " " + row.value.dump());
    EXPECT_EQ(SandrikLiveStatus::fromJson(with(minimal, row.key, row.value)).*row.field, row.stored);
  }
  EXPECT_EQ(SandrikLiveStatus::fromJson(with(minimal, "todayProductiveSeconds", -4.5)).todayProductiveSeconds, 0);
  // The remaining time is raised to 0 first; with the default total of 1500 that means a finished
  // session.
  EXPECT_EQ(SandrikLiveStatus::fromJson(with(minimal, "remainingSeconds", -20)).progress(), 1);
  const auto constructed = sample(-5, 0);
  EXPECT_EQ(constructed.remainingSeconds, 0);
  EXPECT_EQ(constructed.totalSeconds, 1);
  EXPECT_EQ(SandrikLiveStatus(sampleTime(), 1, false, false, "", 0, 1, "", std::nullopt, std::nullopt, std::nullopt,
                              false, -1, -1, false, false, 101, -1, -1, -1, false)
                .focusScorePercent,
            100);
}

TEST(SandrikLiveStatusTests, WrongTypesAndMissingRequiredKeysFail) {
  struct Row {
    nlohmann::json json;
  };
  // Defaults replace missing or null values only. Text, a fraction or a number in place of a
  // boolean must fail, or a damaged file would pass for a fresh session. The two required keys
  // have no default.
  const std::vector<nlohmann::json> rows = {
      with(minimal, "remainingSeconds", "90"), with(minimal, "remainingSeconds", 1.5),
      with(minimal, "isRunning", 1),           with(minimal, "activeTaskID", 4),
      with(minimal, "sessionModeRaw", false),  with(minimal, "senderPID", 4294967296LL),
      with(minimal, "senderPID", "55"),        with(minimal, "timestamp", nullptr),
      without(minimal, "timestamp"),           without(minimal, "senderPID"),
  };
  for (const auto& json : rows) {
    SCOPED_TRACE(json.dump());
    EXPECT_THROW(SandrikLiveStatus::fromJson(json), platform::JsonDecodingError);
    EXPECT_FALSE(SandrikLiveStatus::decode(json.dump()).has_value());
  }
}

TEST(SandrikLiveStatusTests, Progress) {
  // 1500 - 600 = 900 seconds done, and 900 / 1500 = 0.6.
  EXPECT_DOUBLE_EQ(sample(600, 1500).progress(), 0.6);
  // More time left than the total would give a negative share, so the result stops at 0.
  EXPECT_EQ(sample(2000, 1500).progress(), 0);
  EXPECT_EQ(sample(0, 1500).progress(), 1);
}

TEST(SandrikLiveStatusTests, EncodingLeavesAbsentTextsOutAndRoundTrips) {
  EXPECT_EQ(SandrikLiveStatus::decode(sample().encoded()), sample());
  const auto defaults = SandrikLiveStatus::fromJson(minimal);
  const auto json = defaults.toJson();
  // The record has 21 fields. The three absent texts are left out, while the defaults, even an
  // empty text, are written.
  EXPECT_EQ(json.size(), 18u);
  for (const char* key : {"activeTaskID", "activeTaskTitle", "activeProjectName"}) EXPECT_FALSE(json.contains(key));
}

}  // namespace
}  // namespace tarn
