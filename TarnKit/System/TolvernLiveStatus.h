#pragma once
// The live status of the suite's task planner, with the screen frames of its two windows. Decoding
// is lenient like the focus timer's; a present frame is decoded strictly and a malformed one fails the
// whole record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/System/TarnScreenRect.h"

namespace tarn {

struct TolvernLiveStatus {
  platform::Date timestamp;
  int32_t senderPID = 0;
  int64_t openTodayCount = 0;
  int64_t completedTodayCount = 0;
  int64_t overdueCount = 0;
  int64_t inProgressCount = 0;
  int64_t plannedMinutesToday = 0;
  int64_t dailyCapacityMinutes = 0;
  std::optional<std::string> nextBestTaskID;
  std::optional<std::string> nextBestTaskTitle;
  int64_t nextBestTaskMinutes = 0;
  std::optional<TarnScreenRect> miniPanelFrame;
  std::optional<TarnScreenRect> studioWindowFrame;
  bool isSandrikDockedInside = false;

  // Stored as decoded, without the constructor's limits.
  TolvernLiveStatus() = default;
  TolvernLiveStatus(platform::Date timestamp, int32_t senderPID, int64_t openTodayCount, int64_t completedTodayCount,
                    int64_t overdueCount, int64_t inProgressCount, int64_t plannedMinutesToday,
                    int64_t dailyCapacityMinutes, std::optional<std::string> nextBestTaskID,
                    std::optional<std::string> nextBestTaskTitle, int64_t nextBestTaskMinutes,
                    std::optional<TarnScreenRect> miniPanelFrame, std::optional<TarnScreenRect> studioWindowFrame,
                    bool isSandrikDockedInside);

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static TolvernLiveStatus fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<TolvernLiveStatus> decode(std::string_view text);

  // At most maxAgeSeconds from now, either way, and written by a live process (TarnLiveRecordFreshness).
  bool isFresh(platform::Date now, double maxAgeSeconds) const;

  friend bool operator==(const TolvernLiveStatus&, const TolvernLiveStatus&) = default;
};

}  // namespace tarn
