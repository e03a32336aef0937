/*
 * Converts the model list between JSON text, a parsed JSON value and the struct. decode() parses
 * the text and passes the value to fromJson(), which leaves each provider to
 * TarnGatewayAIProvider, and toJson() writes back the same three keys.
 */
#include "TarnKit/Cloud/TarnGatewayAIModelsResponse.h"

#include "Platform/Json/JsonReader.h"

namespace tarn {

TarnGatewayAIModelsResponse TarnGatewayAIModelsResponse::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  TarnGatewayAIModelsResponse response;
  response.creditUnitMicros = reader.requiredInt("credit_unit_micros");
  response.providers = reader.requiredArrayOf<TarnGatewayAIProvider>(
      "providers", [](const nlohmann::json& element, const std::string& elementPath) {
        return TarnGatewayAIProvider::fromJson(element, elementPath);
      });
  // The key path travels along for the error text: with the path "aliases", a number in third
  // place is reported as "aliases[2]: expected a string".
  response.aliases = TarnGatewayAIProvider::textsFromJson(reader.requiredArray("aliases"), reader.keyPath("aliases"));
  return response;
}

TarnGatewayAIModelsResponse TarnGatewayAIModelsResponse::decode(std::string_view text) {
  const auto value = platform::JsonReader::parse(text);
  if (!value) throw platform::JsonDecodingError("The data is not valid JSON.");
  return fromJson(*value);
}

nlohmann::json TarnGatewayAIModelsResponse::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  out["credit_unit_micros"] = creditUnitMicros;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& provider : providers) list.push_back(provider.toJson());
  // An empty list is still written, since fromJson() requires the key.
  out["providers"] = std::move(list);
  out["aliases"] = aliases;
  return out;
}

}  // namespace tarn
