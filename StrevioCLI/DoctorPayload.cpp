/*
 * Copies a doctor report into a payload and converts the payload to JSON and back. On the way out,
 * the severity and the checks go through their own converters; on the way in, fromJson reverses
 * this with a JsonObjectReader. Key names must match in both directions for a payload to survive
 * the round trip.
 */
#include "StrevioCLI/DoctorPayload.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

DoctorPayload DoctorPayload::fromReport(const StrevioDoctorReport& report) {
  DoctorPayload payload;
  // A warning still counts as ok.
  payload.ok = report.overallStatus != StrevioDoctorSeverity::fail;
  payload.overallStatus = report.overallStatus;
  payload.healthScore = report.healthScore;
  payload.playlistCount = report.playlistCount;
  payload.recentCount = report.recentCount;
  payload.tvChannelCount = report.tvChannelCount;
  payload.summary = report.summary;
  payload.checks = report.checks;
  return payload;
}

nlohmann::json DoctorPayload::toJson() const {
  // Made an array explicitly: a default json value is null, so a report without checks would
  // otherwise be written as null instead of [].
  nlohmann::json checkValues = nlohmann::json::array();
  for (const auto& check : checks) checkValues.push_back(check.toJson());
  return nlohmann::json{{"ok", ok},
                        {"app", app},
                        {"overallStatus", severityToJson(overallStatus)},
                        {"healthScore", healthScore},
                        {"playlistCount", playlistCount},
                        {"recentCount", recentCount},
                        {"tvChannelCount", tvChannelCount},
                        {"summary", summary},
                        {"checks", std::move(checkValues)}};
}

DoctorPayload DoctorPayload::fromJson(const nlohmann::json& value) {
  platform::JsonObjectReader reader(value);
  DoctorPayload payload;
  // ok and app come from the input here; ok is not derived again from the status, and app does not
  // keep its default.
  payload.ok = reader.requiredBool("ok");
  payload.app = reader.requiredString("app");
  const nlohmann::json* status = reader.raw("overallStatus");
  if (status == nullptr) reader.fail("overallStatus", "is missing");
  payload.overallStatus = severityFromJson(*status, reader.keyPath("overallStatus"));
  payload.healthScore = reader.requiredInt("healthScore");
  payload.playlistCount = reader.requiredInt("playlistCount");
  payload.recentCount = reader.requiredInt("recentCount");
  payload.tvChannelCount = reader.requiredInt("tvChannelCount");
  payload.summary = reader.requiredString("summary");
  payload.checks = reader.requiredArrayOf<StrevioDoctorCheck>(
      "checks", [](const nlohmann::json& element, const std::string& elementPath) {
        return StrevioDoctorCheck::fromJson(element, elementPath);
      });
  return payload;
}

}  // namespace strevio
