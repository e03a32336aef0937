#pragma once
// One finding of the player doctor.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "StrevioCore/Services/StrevioDoctorSeverity.h"

namespace strevio {

struct StrevioDoctorCheck {
  std::string id;  // fixed per check ("library-store", ...)
  std::string title;
  StrevioDoctorSeverity status = StrevioDoctorSeverity::pass;
  std::string detail;
  std::optional<std::string> remediation;
  // "key=value" pairs separated by single spaces.
  std::optional<std::string> technicalDetails;

  // The six field names as keys; absent optionals left out.
  nlohmann::json toJson() const;
  // id, title, status and detail are required; the other two may be missing or null.
  // Throws platform::JsonDecodingError.
  static StrevioDoctorCheck fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const StrevioDoctorCheck&, const StrevioDoctorCheck&) = default;
};

}  // namespace strevio
