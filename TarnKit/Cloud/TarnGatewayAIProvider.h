#pragma once
// One AI provider that credits can pay for. Strict: every key is required.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarn {

struct TarnGatewayAIProvider {
  std::string id;
  std::string name;
  std::string description;
  std::string status;
  double priceMultiplier = 0;
  double holdUSD = 0;
  std::vector<std::string> models;

  static TarnGatewayAIProvider fromJson(const nlohmann::json& value, const std::string& path = "");
  // An array of JSON strings; throws platform::JsonDecodingError naming the key path otherwise.
  static std::vector<std::string> textsFromJson(const nlohmann::json& value, const std::string& path);
  nlohmann::json toJson() const;

  friend bool operator==(const TarnGatewayAIProvider&, const TarnGatewayAIProvider&) = default;
};

}  // namespace tarn
