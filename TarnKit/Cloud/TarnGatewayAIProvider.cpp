/*
 * Reads one provider from a JSON object and writes it back under the same keys. fromJson() takes
 * the models through textsFromJson(), which the model list uses for its aliases as well.
 */
#include "TarnKit/Cloud/TarnGatewayAIProvider.h"

#include "Platform/Json/JsonReader.h"

namespace tarn {

std::vector<std::string> TarnGatewayAIProvider::textsFromJson(const nlohmann::json& value, const std::string& path) {
  if (!value.is_array()) throw platform::JsonDecodingError(path + ": expected an array");
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The first element that is not a string fails the whole array; with the path "models" and a
    // number in second place the message starts with "models[1]".
    if (!value[i].is_string())
      throw platform::JsonDecodingError(path + "[" + std::to_string(i) + "]: expected a string");
    texts.push_back(value[i].get<std::string>());
  }
  return texts;
}

TarnGatewayAIProvider TarnGatewayAIProvider::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  // Filled locally and returned only once every key has been read, so a failure leaves no
  // half-read provider with the caller.
  TarnGatewayAIProvider provider;
  provider.id = reader.requiredString("id");
  provider.name = reader.requiredString("name");
  provider.description = reader.requiredString("description");
  provider.status = reader.requiredString("status");
  provider.priceMultiplier = reader.requiredDouble("price_multiplier");
  provider.holdUSD = reader.requiredDouble("hold_usd");
  provider.models = textsFromJson(reader.requiredArray("models"), reader.keyPath("models"));
  return provider;
}

nlohmann::json TarnGatewayAIProvider::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  out["id"] = id;
  out["name"] = name;
  out["description"] = description;
  out["status"] = status;
  out["price_multiplier"] = priceMultiplier;
  out["hold_usd"] = holdUSD;
  out["models"] = models;
  return out;
}

}  // namespace tarn
