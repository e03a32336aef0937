#pragma once
// The live status of the suite's system telemetry application: processor and graphics load, memory,
// swap, temperatures, fans, power, health and thermal state. Stored as given; decoding is strict.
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

struct PardaneLiveStatus {
  platform::Date timestamp;
  int32_t senderPID = 0;
  double cpuTotalPercent = 0;
  double gpuTotalPercent = 0;
  double memoryUsedPercent = 0;
  int64_t swapUsedBytes = 0;
  std::optional<double> cpuTempCelsius;
  std::optional<double> gpuTempCelsius;
  std::optional<double> socTempCelsius;
  std::optional<int64_t> fanMaxRPM;
  std::optional<double> systemWatts;
  int64_t healthScore = 0;
  std::string thermalState;
  std::optional<int64_t> nvmeHealthPercent;

  // Stored as decoded, without the constructor's limits.
  PardaneLiveStatus() = default;
  PardaneLiveStatus(platform::Date timestamp, int32_t senderPID, double cpuTotalPercent, double gpuTotalPercent,
                    double memoryUsedPercent, int64_t swapUsedBytes, std::optional<double> cpuTempCelsius,
                    std::optional<double> gpuTempCelsius, std::optional<double> socTempCelsius,
                    std::optional<int64_t> fanMaxRPM, std::optional<double> systemWatts, int64_t healthScore,
                    std::string thermalState, std::optional<int64_t> nvmeHealthPercent);

  // The processor temperature, else the system-on-chip's, else the graphics processor's.
  std::optional<double> headlineTempCelsius() const;

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static PardaneLiveStatus fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<PardaneLiveStatus> decode(std::string_view text);

  // At most maxAgeSeconds from now, either way, and written by a live process (TarnLiveRecordFreshness).
  bool isFresh(platform::Date now, double maxAgeSeconds) const;

  friend bool operator==(const PardaneLiveStatus&, const PardaneLiveStatus&) = default;
};

}  // namespace tarn
