/*
 * Checks how a status record is read from JSON, limited and written back. Most tests start from
 * the smallest accepted object and change one key at a time, so a result can be traced to that
 * key. Missing or null optional values take defaults and low numbers are raised to a minimum,
 * while values of the wrong type make decoding throw.
 */
#include "TarnKit/System/TolvernLiveStatus.h"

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

// These two keys are enough for decoding to succeed. The tests share both constants, so each
// variation works on a changed copy.
const nlohmann::json minimal = {{"timestamp", "2026-01-31T09:15:00Z"}, {"senderPID", 66}};
const nlohmann::json frame = {{"x", 10}, {"y", 20}, {"width", 300}, {"height", 200}};

TEST(TolvernLiveStatusTests, AMinimalFileTakesEveryDefault) {
  // The non-zero defaults are 360 for the daily capacity and 25 for the next task's minutes;
  // counts start at 0 and optional values stay empty.
  const TolvernLiveStatus expected(sampleTime(), 66, 0, 0, 0, 0, 0, 360, std::nullopt, std::nullopt, 25, std::nullopt,
                                   std::nullopt, false);
  EXPECT_EQ(TolvernLiveStatus::fromJson(minimal), expected);
}

// Decoding applies the same lower limits as the constructor: 10 capacity minutes become 30, 2 task
// minutes become 5, and negative counts become 0. A null is treated as a missing key, so it gives
// the default and not the minimum.
TEST(TolvernLiveStatusTests, PresentValuesGetTheConstructorsLimits) {
  struct Row {
    std::string key;
    nlohmann::json value;
    // A pointer to member lets each row name the field to read from the decoded status.
    int64_t TolvernLiveStatus::*field;
    int64_t stored;
  };
  const std::vector<Row> rows = {
      {"dailyCapacityMinutes", 10, &TolvernLiveStatus::dailyCapacityMinutes, 30},
      {"dailyCapacityMinutes", 480, &TolvernLiveStatus::dailyCapacityMinutes, 480},
      {"dailyCapacityMinutes", nullptr, &TolvernLiveStatus::dailyCapacityMinutes, 360},
      {"nextBestTaskMinutes", 2, &TolvernLiveStatus::nextBestTaskMinutes, 5},
      {"nextBestTaskMinutes", nullptr, &TolvernLiveStatus::nextBestTaskMinutes, 25},
      {"overdueCount", -4, &TolvernLiveStatus::overdueCount, 0},
      {"openTodayCount", 7, &TolvernLiveStatus::openTodayCount, 7},
      {"completedTodayCount", -1, &TolvernLiveStatus::completedTodayCount, 0},
      {"inProgressCount", -1, &TolvernLiveStatus::inProgressCount, 0},
      {"plannedMinutesToday", -1, &TolvernLiveStatus::plannedMinutesToday, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key + " " + row.value.dump());
    EXPECT_EQ(TolvernLiveStatus::fromJson(with(minimal, row.key, row.value)).*row.field, row.stored);
  }
  // A zero passed here is limited, not taken as a request for the default: capacity becomes 30
  // instead of 360, and task minutes 5 instead of 25.
  const TolvernLiveStatus constructed(sampleTime(), 1, -1, -1, -1, -1, -1, 0, "id", "title", 0, std::nullopt,
                                      std::nullopt, true);
  EXPECT_EQ(constructed.dailyCapacityMinutes, 30);
  EXPECT_EQ(constructed.nextBestTaskMinutes, 5);
  EXPECT_EQ(constructed.openTodayCount, 0);
}

// A frame that is present must be an object with numeric members, and one bad frame fails the
// whole status. Only null stands for no frame. Sizes are not limited, so a width of -4 comes
// through unchanged.
TEST(TolvernLiveStatusTests, FramesAreDecodedStrictly) {
  EXPECT_THROW(TolvernLiveStatus::fromJson(with(minimal, "miniPanelFrame", without(frame, "height"))),
               platform::JsonDecodingError);
  EXPECT_THROW(TolvernLiveStatus::fromJson(with(minimal, "studioWindowFrame", with(frame, "x", "10"))),
               platform::JsonDecodingError);
  EXPECT_THROW(TolvernLiveStatus::fromJson(with(minimal, "studioWindowFrame", "none")), platform::JsonDecodingError);
  EXPECT_FALSE(TolvernLiveStatus::fromJson(with(minimal, "miniPanelFrame", nullptr)).miniPanelFrame.has_value());
  const auto status = TolvernLiveStatus::fromJson(with(minimal, "miniPanelFrame", with(frame, "width", -4)));
  ASSERT_TRUE(status.miniPanelFrame.has_value());
  EXPECT_EQ(status.miniPanelFrame->width, -4);
}

// Nothing is converted between types: a quoted number, a quoted boolean and a fraction for a whole
// count all throw. The last two rows show that the sender's process id is required and that the
// timestamp must not be a number.
TEST(TolvernLiveStatusTests, WrongTypesFail) {
  for (const auto& json : {with(minimal, "overdueCount", "4"), with(minimal, "isSandrikDockedInside", "true"),
                           with(minimal, "nextBestTaskTitle", 1), with(minimal, "openTodayCount", 2.5),
                           without(minimal, "senderPID"), with(minimal, "timestamp", 0)}) {
    SCOPED_TRACE(json.dump());
    EXPECT_THROW(TolvernLiveStatus::fromJson(json), platform::JsonDecodingError);
  }
}

TEST(TolvernLiveStatusTests, EncodingLeavesAbsentFramesOutAndRoundTrips) {
  const auto plain = TolvernLiveStatus::fromJson(minimal);
  const auto json = plain.toJson();
  EXPECT_FALSE(json.contains("miniPanelFrame"));
  EXPECT_FALSE(json.contains("studioWindowFrame"));
  EXPECT_FALSE(json.contains("nextBestTaskID"));
  // Of the 14 values, the task id, the task title and both frames are absent here and get no key,
  // which leaves 10. Defaulted numbers are still written.
  EXPECT_EQ(json.size(), 10u);
  const TolvernLiveStatus framed(sampleTime(), 66, 3, 2, 1, 1, 120, 360, "t9", "Plan", 45,
                                 TarnScreenRect(10, 20, 300, 200), TarnScreenRect(-1440, 0, 1200.5, 800), true);
  EXPECT_EQ(TolvernLiveStatus::decode(framed.encoded()), framed);
  // The library compares numbers by value across integer and floating types, so the whole numbers
  // in frame match even if the record stores doubles.
  EXPECT_EQ(framed.toJson()["miniPanelFrame"], frame);
}

}  // namespace
}  // namespace tarn
