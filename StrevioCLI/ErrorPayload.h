#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace strevio {

// The error object of JSON mode.
struct ErrorPayload {
  bool ok = false;
  std::string error;
  std::string summary;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError when a key is missing or of the wrong type.
  static ErrorPayload fromJson(const nlohmann::json& value);
};

}  // namespace strevio
