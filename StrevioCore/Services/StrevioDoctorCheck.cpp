/*
 * Converts one doctor check to and from JSON; reading goes through a reader that knows the path,
 * so an error can name the key at fault.
 */
#include "StrevioCore/Services/StrevioDoctorCheck.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

nlohmann::json StrevioDoctorCheck::toJson() const {
  nlohmann::json value{{"id", id}, {"title", title}, {"status", severityToJson(status)}, {"detail", detail}};
  // An absent optional writes no key at all, not a null.
  if (remediation) value["remediation"] = *remediation;
  if (technicalDetails) value["technicalDetails"] = *technicalDetails;
  return value;
}

StrevioDoctorCheck StrevioDoctorCheck::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  StrevioDoctorCheck check;
  check.id = reader.requiredString("id");
  check.title = reader.requiredString("title");
  const nlohmann::json* status = reader.raw("status");
  // fail has to throw here, because the next statement dereferences status.
  if (status == nullptr) reader.fail("status", "is missing");
  check.status = severityFromJson(*status, reader.keyPath("status"));
  check.detail = reader.requiredString("detail");
  check.remediation = reader.optionalString("remediation");
  check.technicalDetails = reader.optionalString("technicalDetails");
  return check;
}

}  // namespace strevio
