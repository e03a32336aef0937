#pragma once
// The player doctor's whole result: every check in the order it ran, the overall status and the
// health score with its one-line summary, and the library's counts.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "StrevioCore/Services/StrevioDoctorCheck.h"
#include "StrevioCore/Services/StrevioDoctorSeverity.h"

namespace strevio {

struct StrevioDoctorReport {
  StrevioDoctorSeverity overallStatus = StrevioDoctorSeverity::pass;
  int64_t healthScore = 100;  // 0 ... 100
  std::string summary;
  int64_t playlistCount = 0;
  int64_t recentCount = 0;
  int64_t tvChannelCount = 0;
  std::vector<StrevioDoctorCheck> checks;
  // When the report was assembled, after the last check.
  platform::Date checkedAt;

  int64_t passedCount() const;
  int64_t warningCount() const;
  int64_t failedCount() const;

  // The eight field names as keys; checkedAt as ISO-8601 text.
  nlohmann::json toJson() const;
  // All eight keys required. Throws platform::JsonDecodingError.
  static StrevioDoctorReport fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const StrevioDoctorReport&, const StrevioDoctorReport&) = default;
};

}  // namespace strevio
