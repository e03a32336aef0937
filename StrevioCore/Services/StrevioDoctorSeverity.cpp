/*
 * Maps the doctor's outcomes to their texts and back, for plain strings and for JSON.
 */
#include "StrevioCore/Services/StrevioDoctorSeverity.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

std::string_view rawValue(StrevioDoctorSeverity severity) {
  switch (severity) {
    case StrevioDoctorSeverity::pass:
      return "pass";
    case StrevioDoctorSeverity::warning:
      return "warning";
    case StrevioDoctorSeverity::fail:
      return "fail";
  }
  // Only a value outside the enumerators gets here, and it counts as a failure rather than a pass.
  return "fail";
}

std::optional<StrevioDoctorSeverity> severityFromRawValue(std::string_view value) {
  // Searching through rawValue keeps the spellings in one place, but a new severity must join this
  // list to be readable. The match is exact, so "Pass" finds nothing.
  for (auto severity : {StrevioDoctorSeverity::pass, StrevioDoctorSeverity::warning, StrevioDoctorSeverity::fail}) {
    if (rawValue(severity) == value) return severity;
  }
  return std::nullopt;
}

nlohmann::json severityToJson(StrevioDoctorSeverity severity) { return std::string(rawValue(severity)); }

StrevioDoctorSeverity severityFromJson(const nlohmann::json& value, const std::string& path) {
  const std::string where = path.empty() ? "value" : path;
  // Tested first because get_ref on another type would throw the JSON library's own exception
  // instead.
  if (!value.is_string()) throw platform::JsonDecodingError(where + " is not a doctor status text");
  auto severity = severityFromRawValue(value.get_ref<const std::string&>());
  if (!severity) {
    throw platform::JsonDecodingError(where + " is not a doctor status: '" + value.get<std::string>() + "'");
  }
  return *severity;
}

}  // namespace strevio
