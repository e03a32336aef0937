#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace strevio {

// The version command's JSON object.
struct VersionPayload {
  bool ok = true;
  std::string app = "Strevio";
  std::string version;
  std::string build;
  std::string summary;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError when a key is missing or of the wrong type.
  static VersionPayload fromJson(const nlohmann::json& value);
};

}  // namespace strevio
