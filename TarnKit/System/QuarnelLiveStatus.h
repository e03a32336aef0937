#pragma once
// The live status of the suite's process killer: watched, unresponsive and problematic processes,
// leaks, processes it froze, the focus profile and listening ports. Stored as given; decoding is strict.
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

struct QuarnelLiveStatus {
  platform::Date timestamp;
  int32_t senderPID = 0;
  int64_t totalProcessCount = 0;
  int64_t unresponsiveCount = 0;
  int64_t problematicCount = 0;
  std::vector<std::string> unresponsiveAppNames;
  int64_t memoryLeakCount = 0;
  std::vector<int32_t> autoFrozenPIDs;
  std::optional<std::string> activeFocusProfileName;
  int64_t reclaimedFocusBytes = 0;
  int64_t listeningPortCount = 0;

  // Stored as decoded, without the constructor's limits.
  QuarnelLiveStatus() = default;
  QuarnelLiveStatus(platform::Date timestamp, int32_t senderPID, int64_t totalProcessCount, int64_t unresponsiveCount,
                    int64_t problematicCount, std::vector<std::string> unresponsiveAppNames, int64_t memoryLeakCount,
                    std::vector<int32_t> autoFrozenPIDs, std::optional<std::string> activeFocusProfileName,
                    int64_t reclaimedFocusBytes, int64_t listeningPortCount);

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static QuarnelLiveStatus fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<QuarnelLiveStatus> decode(std::string_view text);

  // At most maxAgeSeconds from now, either way, and written by a live process (TarnLiveRecordFreshness).
  bool isFresh(platform::Date now, double maxAgeSeconds) const;

  friend bool operator==(const QuarnelLiveStatus&, const QuarnelLiveStatus&) = default;
};

}  // namespace tarn
