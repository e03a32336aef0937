/*
 * Carries a snapshot of a timer session between processes as JSON text and helps the receiver
 * judge it. The constructor brings the numbers into range, toJson names the fields and encoded
 * turns them into text; decode and fromJson rebuild the record at the other end. A reader can then
 * ask isFresh whether the snapshot still counts before using values such as progress. Key names
 * stand in both toJson and fromJson, and limits in both the constructor and fromJson, so a change
 * in one place must be made in the other.
 */
#include "TarnKit/System/SandrikLiveStatus.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"
#include "TarnKit/System/TarnLiveRecordFreshness.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// Out-of-range numbers are pulled to the nearest limit rather than refused: a focusScorePercent of
// 140 becomes 100 and a remainingSeconds of -5 becomes 0. totalSeconds starts at 1, not 0, because
// progress divides by it. remainingSeconds is not held below totalSeconds, so a session may have
// more time left than its total.
SandrikLiveStatus::SandrikLiveStatus(platform::Date timestamp, int32_t senderPID, bool isRunning, bool isBreak,
                                     std::string sessionModeRaw, int64_t remainingSeconds, int64_t totalSeconds,
                                     std::string currentIntention, std::optional<std::string> activeTaskID,
                                     std::optional<std::string> activeTaskTitle,
                                     std::optional<std::string> activeProjectName, bool isShieldActive,
                                     int64_t lockedAppsCount, int64_t blockedDomainsCount, bool isStrictMode,
                                     bool isAmbientPlaying, int64_t focusScorePercent, int64_t completedSessionsToday,
                                     int64_t currentStreakDays, double todayProductiveSeconds,
                                     bool isDockedInsideTolvern)
    : timestamp(timestamp),
      senderPID(senderPID),
      isRunning(isRunning),
      isBreak(isBreak),
      sessionModeRaw(std::move(sessionModeRaw)),
      remainingSeconds(C::atLeast<int64_t>(remainingSeconds, 0)),
      totalSeconds(C::atLeast<int64_t>(totalSeconds, 1)),
      currentIntention(std::move(currentIntention)),
      activeTaskID(std::move(activeTaskID)),
      activeTaskTitle(std::move(activeTaskTitle)),
      activeProjectName(std::move(activeProjectName)),
      isShieldActive(isShieldActive),
      lockedAppsCount(C::atLeast<int64_t>(lockedAppsCount, 0)),
      blockedDomainsCount(C::atLeast<int64_t>(blockedDomainsCount, 0)),
      isStrictMode(isStrictMode),
      isAmbientPlaying(isAmbientPlaying),
      focusScorePercent(C::clamped<int64_t>(focusScorePercent, 0, 100)),
      completedSessionsToday(C::atLeast<int64_t>(completedSessionsToday, 0)),
      currentStreakDays(C::atLeast<int64_t>(currentStreakDays, 0)),
      todayProductiveSeconds(C::atLeast(todayProductiveSeconds, 0.0)),
      isDockedInsideTolvern(isDockedInsideTolvern) {}

double SandrikLiveStatus::progress() const {
  // The lower limit is repeated here because the fields are public and a default record has
  // totalSeconds 0; 0 / 0 would give a NaN that slips through both comparisons below.
  const double total = static_cast<double>(totalSeconds < 1 ? 1 : totalSeconds);
  // With 300 of 1500 seconds left this is 1 - 0.2 = 0.8; with 1800 of 1500 left it is -0.2,
  // returned as 0.
  const double spent = 1 - static_cast<double>(remainingSeconds) / total;
  if (spent < 0) return 0;
  if (spent > 1) return 1;
  return spent;
}

nlohmann::json SandrikLiveStatus::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  // Written with dateValue and read with requiredDate, so the two must agree on the form of the
  // date.
  j["timestamp"] = C::dateValue(timestamp);
  j["senderPID"] = senderPID;
  j["isRunning"] = isRunning;
  j["isBreak"] = isBreak;
  j["sessionModeRaw"] = sessionModeRaw;
  j["remainingSeconds"] = remainingSeconds;
  j["totalSeconds"] = totalSeconds;
  j["currentIntention"] = currentIntention;
  // A missing key stands for no value; an optional that holds an empty string is still written and
  // stays distinct from an absent one.
  if (activeTaskID) j["activeTaskID"] = *activeTaskID;
  if (activeTaskTitle) j["activeTaskTitle"] = *activeTaskTitle;
  if (activeProjectName) j["activeProjectName"] = *activeProjectName;
  j["isShieldActive"] = isShieldActive;
  j["lockedAppsCount"] = lockedAppsCount;
  j["blockedDomainsCount"] = blockedDomainsCount;
  j["isStrictMode"] = isStrictMode;
  j["isAmbientPlaying"] = isAmbientPlaying;
  j["focusScorePercent"] = focusScorePercent;
  j["completedSessionsToday"] = completedSessionsToday;
  j["currentStreakDays"] = currentStreakDays;
  j["todayProductiveSeconds"] = todayProductiveSeconds;
  j["isDockedInsideTolvern"] = isDockedInsideTolvern;
  return j;
}

std::string SandrikLiveStatus::encoded() const { return C::encode(toJson()); }

SandrikLiveStatus SandrikLiveStatus::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  // Filling a default record bypasses the constructor, so its limits have to be applied again
  // field by field below.
  SandrikLiveStatus record;
  // isFresh cannot judge a record without its time and sender, so these two have no default.
  record.timestamp = C::requiredDate(r, "timestamp");
  record.senderPID = C::requiredInt32(r, "senderPID");
  record.isRunning = r.boolOr("isRunning", false);
  record.isBreak = r.boolOr("isBreak", false);
  record.sessionModeRaw = r.stringOr("sessionModeRaw", "pomodoro25");
  // With both times missing the record reads 1500 of 1500, a progress of 0. A stored value still
  // passes the limit, so a totalSeconds of 0 becomes 1.
  record.remainingSeconds = C::atLeast<int64_t>(r.intOr("remainingSeconds", 1500), 0);
  record.totalSeconds = C::atLeast<int64_t>(r.intOr("totalSeconds", 1500), 1);
  record.currentIntention = r.stringOr("currentIntention", "");
  record.activeTaskID = r.optionalString("activeTaskID");
  record.activeTaskTitle = r.optionalString("activeTaskTitle");
  record.activeProjectName = r.optionalString("activeProjectName");
  record.isShieldActive = r.boolOr("isShieldActive", false);
  record.lockedAppsCount = C::atLeast<int64_t>(r.intOr("lockedAppsCount", 0), 0);
  record.blockedDomainsCount = C::atLeast<int64_t>(r.intOr("blockedDomainsCount", 0), 0);
  record.isStrictMode = r.boolOr("isStrictMode", false);
  record.isAmbientPlaying = r.boolOr("isAmbientPlaying", false);
  record.focusScorePercent = C::clamped<int64_t>(r.intOr("focusScorePercent", 0), 0, 100);
  record.completedSessionsToday = C::atLeast<int64_t>(r.intOr("completedSessionsToday", 0), 0);
  record.currentStreakDays = C::atLeast<int64_t>(r.intOr("currentStreakDays", 0), 0);
  record.todayProductiveSeconds = C::atLeast(r.doubleOr("todayProductiveSeconds", 0), 0.0);
  record.isDockedInsideTolvern = r.boolOr("isDockedInsideTolvern", false);
  return record;
}

std::optional<SandrikLiveStatus> SandrikLiveStatus::decode(std::string_view text) {
  return C::decodeText<SandrikLiveStatus>(text);
}

bool SandrikLiveStatus::isFresh(platform::Date now, double maxAgeSeconds) const {
  return TarnLiveRecordFreshness::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

}  // namespace tarn
