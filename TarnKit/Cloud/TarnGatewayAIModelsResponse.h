#pragma once
// The answer of the gateway's model list. Strict: every key is required; one bad provider fails it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "TarnKit/Cloud/TarnGatewayAIProvider.h"

namespace tarn {

struct TarnGatewayAIModelsResponse {
  int64_t creditUnitMicros = 0;  // as received, no lower bound
  std::vector<TarnGatewayAIProvider> providers;
  std::vector<std::string> aliases;

  static TarnGatewayAIModelsResponse fromJson(const nlohmann::json& value, const std::string& path = "");
  static TarnGatewayAIModelsResponse decode(std::string_view text);
  nlohmann::json toJson() const;

  friend bool operator==(const TarnGatewayAIModelsResponse&, const TarnGatewayAIModelsResponse&) = default;
};

}  // namespace tarn
