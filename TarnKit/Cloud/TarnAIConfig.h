#pragma once
// The saved choice of AI provider, chat address and model. The address and the model are used
// verbatim (never trimmed); its JSON form is strict: all three keys are required.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "TarnKit/Cloud/TarnAIProvider.h"

namespace tarn {

struct TarnAIConfig {
  TarnAIProvider provider = TarnAIProvider::ollamaLocal;
  std::string endpointURL;
  std::string model;

  // An absent endpoint or model takes the provider's default (the gateway's address is resolved now);
  // a given one, even empty, is kept as it is.
  static TarnAIConfig make(TarnAIProvider provider, const std::optional<std::string>& endpointURL,
                           const std::optional<std::string>& model);

  // {"endpointURL", "model", "provider"}.
  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError for a missing key, a wrong type or an unknown provider.
  static TarnAIConfig fromJson(const nlohmann::json& value);

  friend bool operator==(const TarnAIConfig&, const TarnAIConfig&) = default;
};

}  // namespace tarn
