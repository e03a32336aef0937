/*
 * Builds the planner's status record, applies lower limits to its numbers and converts it to and
 * from JSON. There are two ways in: the long constructor takes values from a running program,
 * while fromJson() fills a default-constructed record field by field and so has to apply the same
 * limits itself. On the way out, encoded() turns the object from toJson() into text. The stored
 * timestamp and senderPID are what isFresh() later judges the record by.
 */
#include "TarnKit/System/TolvernLiveStatus.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"
#include "TarnKit/System/TarnLiveRecordFreshness.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// Values under a limit are raised to it: a capacity of 10 becomes 30, a task length of 0 becomes 5
// and a negative count becomes 0. The parameters share the members' names, and inside the
// parentheses the name means the parameter, so the moves empty the arguments and not the members.
TolvernLiveStatus::TolvernLiveStatus(platform::Date timestamp, int32_t senderPID, int64_t openTodayCount,
                                     int64_t completedTodayCount, int64_t overdueCount, int64_t inProgressCount,
                                     int64_t plannedMinutesToday, int64_t dailyCapacityMinutes,
                                     std::optional<std::string> nextBestTaskID,
                                     std::optional<std::string> nextBestTaskTitle, int64_t nextBestTaskMinutes,
                                     std::optional<TarnScreenRect> miniPanelFrame,
                                     std::optional<TarnScreenRect> studioWindowFrame, bool isSandrikDockedInside)
    : timestamp(timestamp),
      senderPID(senderPID),
      openTodayCount(C::atLeast<int64_t>(openTodayCount, 0)),
      completedTodayCount(C::atLeast<int64_t>(completedTodayCount, 0)),
      overdueCount(C::atLeast<int64_t>(overdueCount, 0)),
      inProgressCount(C::atLeast<int64_t>(inProgressCount, 0)),
      plannedMinutesToday(C::atLeast<int64_t>(plannedMinutesToday, 0)),
      dailyCapacityMinutes(C::atLeast<int64_t>(dailyCapacityMinutes, 30)),
      nextBestTaskID(std::move(nextBestTaskID)),
      nextBestTaskTitle(std::move(nextBestTaskTitle)),
      nextBestTaskMinutes(C::atLeast<int64_t>(nextBestTaskMinutes, 5)),
      miniPanelFrame(std::move(miniPanelFrame)),
      studioWindowFrame(std::move(studioWindowFrame)),
      isSandrikDockedInside(isSandrikDockedInside) {}

// Fields are written as they stand, without limits. A default-constructed record therefore writes
// a capacity of 0, which fromJson() reads back as 30, so such a record does not compare equal
// after a round trip.
nlohmann::json TolvernLiveStatus::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["timestamp"] = C::dateValue(timestamp);
  j["senderPID"] = senderPID;
  j["openTodayCount"] = openTodayCount;
  j["completedTodayCount"] = completedTodayCount;
  j["overdueCount"] = overdueCount;
  j["inProgressCount"] = inProgressCount;
  j["plannedMinutesToday"] = plannedMinutesToday;
  j["dailyCapacityMinutes"] = dailyCapacityMinutes;
  if (nextBestTaskID) j["nextBestTaskID"] = *nextBestTaskID;
  if (nextBestTaskTitle) j["nextBestTaskTitle"] = *nextBestTaskTitle;
  j["nextBestTaskMinutes"] = nextBestTaskMinutes;
  if (miniPanelFrame) j["miniPanelFrame"] = miniPanelFrame->toJson();
  if (studioWindowFrame) j["studioWindowFrame"] = studioWindowFrame->toJson();
  j["isSandrikDockedInside"] = isSandrikDockedInside;
  return j;
}

std::string TolvernLiveStatus::encoded() const { return C::encode(toJson()); }

TolvernLiveStatus TolvernLiveStatus::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  TolvernLiveStatus record;
  // The timestamp and sender have no fallback, since a made-up value would make the freshness
  // check meaningless. The other fields may be missing.
  record.timestamp = C::requiredDate(r, "timestamp");
  record.senderPID = C::requiredInt32(r, "senderPID");
  record.openTodayCount = C::atLeast<int64_t>(r.intOr("openTodayCount", 0), 0);
  record.completedTodayCount = C::atLeast<int64_t>(r.intOr("completedTodayCount", 0), 0);
  record.overdueCount = C::atLeast<int64_t>(r.intOr("overdueCount", 0), 0);
  record.inProgressCount = C::atLeast<int64_t>(r.intOr("inProgressCount", 0), 0);
  record.plannedMinutesToday = C::atLeast<int64_t>(r.intOr("plannedMinutesToday", 0), 0);
  // The fallback is applied first and the limit second: a missing key gives 360, while a stored 10
  // gives 30. These numbers must stay in step with the constructor's limits.
  record.dailyCapacityMinutes = C::atLeast<int64_t>(r.intOr("dailyCapacityMinutes", 360), 30);
  record.nextBestTaskID = r.optionalString("nextBestTaskID");
  record.nextBestTaskTitle = r.optionalString("nextBestTaskTitle");
  record.nextBestTaskMinutes = C::atLeast<int64_t>(r.intOr("nextBestTaskMinutes", 25), 5);
  // A missing frame becomes nullopt, but an error from a present one is not caught here. Passing
  // keyPath() lets that error name the key inside the frame.
  record.miniPanelFrame = r.raw("miniPanelFrame") ? std::optional<TarnScreenRect>(TarnScreenRect::fromJson(
                                                        *r.raw("miniPanelFrame"), r.keyPath("miniPanelFrame")))
                                                  : std::nullopt;
  record.studioWindowFrame = r.raw("studioWindowFrame")
                                 ? std::optional<TarnScreenRect>(TarnScreenRect::fromJson(
                                       *r.raw("studioWindowFrame"), r.keyPath("studioWindowFrame")))
                                 : std::nullopt;
  record.isSandrikDockedInside = r.boolOr("isSandrikDockedInside", false);
  return record;
}

std::optional<TolvernLiveStatus> TolvernLiveStatus::decode(std::string_view text) {
  return C::decodeText<TolvernLiveStatus>(text);
}

// Uses the stored senderPID, so the process checked is the one that wrote the record, not the
// caller.
bool TolvernLiveStatus::isFresh(platform::Date now, double maxAgeSeconds) const {
  return TarnLiveRecordFreshness::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

}  // namespace tarn
