/*
 * Nests the probe report inside the result object and reads it back, leaving the report's own
 * fields to MediaFileProbeReport.
 */
#include "StrevioCLI/ProbePayload.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

nlohmann::json ProbePayload::toJson() const {
  return nlohmann::json{{"ok", ok}, {"report", report.toJson()}, {"summary", summary}};
}

ProbePayload ProbePayload::fromJson(const nlohmann::json& value) {
  platform::JsonObjectReader reader(value);
  ProbePayload payload;
  payload.ok = reader.requiredBool("ok");
  const nlohmann::json* report = reader.raw("report");
  // The dereference below depends on fail() not returning when the key is absent.
  if (report == nullptr) reader.fail("report", "is missing");
  payload.report = MediaFileProbeReport::fromJson(*report, reader.keyPath("report"));
  payload.summary = reader.requiredString("summary");
  return payload;
}

}  // namespace strevio
