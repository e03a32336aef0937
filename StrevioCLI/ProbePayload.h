#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "StrevioCore/Engine/MediaFileProbeReport.h"

namespace strevio {

// The probe command's JSON object.
struct ProbePayload {
  bool ok = true;
  MediaFileProbeReport report;
  std::string summary;  // the text mode's first line

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError when a required key is missing or a key has the wrong type.
  static ProbePayload fromJson(const nlohmann::json& value);
};

}  // namespace strevio
