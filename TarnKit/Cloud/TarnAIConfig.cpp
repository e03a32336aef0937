/*
 * Builds the AI configuration from a provider's defaults or from saved JSON, and writes it back
 * under the same three keys.
 */
#include "TarnKit/Cloud/TarnAIConfig.h"

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"

namespace tarn {

TarnAIConfig TarnAIConfig::make(TarnAIProvider provider, const std::optional<std::string>& endpointURL,
                                const std::optional<std::string>& model) {
  TarnAIConfig config;
  config.provider = provider;
  // The test is on the optional, not on its text: std::nullopt takes the provider's default, while
  // "" stays an empty address.
  config.endpointURL = endpointURL ? *endpointURL : provider.defaultEndpoint();
  config.model = model ? *model : std::string(provider.defaultModel());
  return config;
}

nlohmann::json TarnAIConfig::toJson() const {
  return nlohmann::json{{"provider", provider.toJson()}, {"endpointURL", endpointURL}, {"model", model}};
}

TarnAIConfig TarnAIConfig::fromJson(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  const nlohmann::json* provider = reader.raw("provider");
  // The null check has to come before the dereference below, which hands the raw value to the
  // provider's own decoder.
  if (provider == nullptr) throw platform::JsonDecodingError("The key 'provider' is missing.");
  TarnAIConfig config;
  config.provider = TarnAIProvider::fromJson(*provider);
  config.endpointURL = reader.requiredString("endpointURL");
  config.model = reader.requiredString("model");
  return config;
}

}  // namespace tarn
