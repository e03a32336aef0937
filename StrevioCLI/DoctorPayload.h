#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StrevioCore/Services/StrevioDoctorCheck.h"
#include "StrevioCore/Services/StrevioDoctorReport.h"
#include "StrevioCore/Services/StrevioDoctorSeverity.h"

namespace strevio {

// The doctor command's JSON object: the report without its time of checking.
struct DoctorPayload {
  bool ok = true;  // false when the overall status is fail
  std::string app = "Strevio";
  StrevioDoctorSeverity overallStatus = StrevioDoctorSeverity::pass;
  int64_t healthScore = 100;
  int64_t playlistCount = 0;
  int64_t recentCount = 0;
  int64_t tvChannelCount = 0;
  std::string summary;
  std::vector<StrevioDoctorCheck> checks;

  static DoctorPayload fromReport(const StrevioDoctorReport& report);

  // Absent optionals of the checks are left out.
  nlohmann::json toJson() const;
  // Every key required. Throws platform::JsonDecodingError.
  static DoctorPayload fromJson(const nlohmann::json& value);

  friend bool operator==(const DoctorPayload&, const DoctorPayload&) = default;
};

}  // namespace strevio
