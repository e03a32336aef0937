#pragma once
// Progress of one offload run of the suite's memory application, carried inside its live status.
// The constructor keeps totalSteps at least 1 and fractionCompleted within 0...1 (NaN gives 0); decoding
// is strict and keeps the stored values.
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

struct NorvikOffloadLiveProgress {
  platform::Date timestamp;
  bool isRunning = false;
  bool isCompletedSummary = false;
  // Numbered from 1.
  int64_t stepIndex = 0;
  int64_t totalSteps = 0;
  double fractionCompleted = 0;
  std::string phaseTitleEN;
  std::string phaseTitleTR;
  std::string detailEN;
  std::string detailTR;
  int64_t allocatedBytes = 0;
  int64_t targetBytes = 0;
  std::vector<std::string> frozenAppNames;
  // A pressure word; only "warning" and "critical" are acted on.
  std::string livePressure;

  // Stored as decoded, without the constructor's limits.
  NorvikOffloadLiveProgress() = default;
  NorvikOffloadLiveProgress(platform::Date timestamp, bool isRunning, bool isCompletedSummary, int64_t stepIndex,
                            int64_t totalSteps, double fractionCompleted, std::string phaseTitleEN,
                            std::string phaseTitleTR, std::string detailEN, std::string detailTR,
                            int64_t allocatedBytes, int64_t targetBytes, std::vector<std::string> frozenAppNames,
                            std::string livePressure);

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static NorvikOffloadLiveProgress fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<NorvikOffloadLiveProgress> decode(std::string_view text);

  friend bool operator==(const NorvikOffloadLiveProgress&, const NorvikOffloadLiveProgress&) = default;
};

}  // namespace tarn
