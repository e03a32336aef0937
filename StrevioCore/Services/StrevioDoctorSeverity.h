#pragma once
// The outcome of one doctor check, and of the whole report (the worst of its checks).
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

// Declaration order is the order of seriousness.
enum class StrevioDoctorSeverity { pass, warning, fail };

// "pass", "warning", "fail".
std::string_view rawValue(StrevioDoctorSeverity severity);
std::optional<StrevioDoctorSeverity> severityFromRawValue(std::string_view rawValue);

nlohmann::json severityToJson(StrevioDoctorSeverity severity);
// Throws platform::JsonDecodingError unless the value is one of the three raw values.
StrevioDoctorSeverity severityFromJson(const nlohmann::json& value, const std::string& path = "");

}  // namespace strevio
