#pragma once
// The live status of the suite's focus timer. Decoding is lenient: only the time and the sender are
// required, every other missing or null key takes its default, and present values get the constructor's
// limits; a value of the wrong JSON type still fails the whole record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace tarn {

struct SandrikLiveStatus {
  platform::Date timestamp;
  int32_t senderPID = 0;
  bool isRunning = false;
  bool isBreak = false;
  std::string sessionModeRaw;
  int64_t remainingSeconds = 0;
  int64_t totalSeconds = 0;
  std::string currentIntention;
  std::optional<std::string> activeTaskID;
  std::optional<std::string> activeTaskTitle;
  std::optional<std::string> activeProjectName;
  bool isShieldActive = false;
  int64_t lockedAppsCount = 0;
  int64_t blockedDomainsCount = 0;
  bool isStrictMode = false;
  bool isAmbientPlaying = false;
  int64_t focusScorePercent = 0;
  int64_t completedSessionsToday = 0;
  int64_t currentStreakDays = 0;
  double todayProductiveSeconds = 0;
  bool isDockedInsideTolvern = false;

  // Stored as decoded, without the constructor's limits.
  SandrikLiveStatus() = default;
  SandrikLiveStatus(platform::Date timestamp, int32_t senderPID, bool isRunning, bool isBreak,
                    std::string sessionModeRaw, int64_t remainingSeconds, int64_t totalSeconds,
                    std::string currentIntention, std::optional<std::string> activeTaskID,
                    std::optional<std::string> activeTaskTitle, std::optional<std::string> activeProjectName,
                    bool isShieldActive, int64_t lockedAppsCount, int64_t blockedDomainsCount, bool isStrictMode,
                    bool isAmbientPlaying, int64_t focusScorePercent, int64_t completedSessionsToday,
                    int64_t currentStreakDays, double todayProductiveSeconds, bool isDockedInsideTolvern);

  // The spent part of the session, 1 - remaining / total (total at least 1), within 0...1.
  double progress() const;

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static SandrikLiveStatus fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<SandrikLiveStatus> decode(std::string_view text);

  // At most maxAgeSeconds from now, either way, and written by a live process (TarnLiveRecordFreshness).
  bool isFresh(platform::Date now, double maxAgeSeconds) const;

  friend bool operator==(const SandrikLiveStatus&, const SandrikLiveStatus&) = default;
};

}  // namespace tarn
