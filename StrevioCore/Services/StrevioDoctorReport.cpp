/*
 * Counts a report's checks by outcome and converts the whole report to and from JSON. Each check
 * is coded by its own type, and the date goes through the shared record coding. The overall
 * status, score and library counts are read back as written, not worked out again from the checks.
 */
#include "StrevioCore/Services/StrevioDoctorReport.h"

#include <algorithm>

#include "Platform/Json/JsonReader.h"
#include "StrevioCore/Models/RecordCoding.h"

namespace strevio {

namespace {

// Walks the list on each call, so the counts follow any change to checks: pass, pass, warning
// gives 2 passed, 1 warning and 0 failed.
int64_t countWithStatus(const std::vector<StrevioDoctorCheck>& checks, StrevioDoctorSeverity status) {
  return std::count_if(checks.begin(), checks.end(),
                       [status](const StrevioDoctorCheck& check) { return check.status == status; });
}

}  // namespace

int64_t StrevioDoctorReport::passedCount() const { return countWithStatus(checks, StrevioDoctorSeverity::pass); }
int64_t StrevioDoctorReport::warningCount() const { return countWithStatus(checks, StrevioDoctorSeverity::warning); }
int64_t StrevioDoctorReport::failedCount() const { return countWithStatus(checks, StrevioDoctorSeverity::fail); }

nlohmann::json StrevioDoctorReport::toJson() const {
  // Starts as an explicit array because a default json value is null; a report without checks then
  // writes [].
  nlohmann::json checkValues = nlohmann::json::array();
  for (const auto& check : checks) checkValues.push_back(check.toJson());
  return nlohmann::json{{"overallStatus", severityToJson(overallStatus)},
                        {"healthScore", healthScore},
                        {"summary", summary},
                        {"playlistCount", playlistCount},
                        {"recentCount", recentCount},
                        {"tvChannelCount", tvChannelCount},
                        {"checks", std::move(checkValues)},
                        {"checkedAt", RecordCoding::encodeDate(checkedAt)}};
}

StrevioDoctorReport StrevioDoctorReport::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  StrevioDoctorReport report;
  const nlohmann::json* status = reader.raw("overallStatus");
  // As in the check's own decoding, fail must throw, since status is dereferenced next.
  if (status == nullptr) reader.fail("overallStatus", "is missing");
  report.overallStatus = severityFromJson(*status, reader.keyPath("overallStatus"));
  report.healthScore = reader.requiredInt("healthScore");
  report.summary = reader.requiredString("summary");
  report.playlistCount = reader.requiredInt("playlistCount");
  report.recentCount = reader.requiredInt("recentCount");
  report.tvChannelCount = reader.requiredInt("tvChannelCount");
  // The element path is handed down so that an error inside a check can say which element it came
  // from.
  report.checks = reader.requiredArrayOf<StrevioDoctorCheck>(
      "checks", [](const nlohmann::json& element, const std::string& elementPath) {
        return StrevioDoctorCheck::fromJson(element, elementPath);
      });
  report.checkedAt = RecordCoding::requiredDate(reader, "checkedAt");
  return report;
}

}  // namespace strevio
