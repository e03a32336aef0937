#pragma once
// One model a local server (Ollama or LM Studio) offers, with the catalog model it was matched to.
#include <cstdint>
#include <optional>
#include <string>

#include "TarnKit/Cloud/TarnAIModelSpec.h"

namespace tarn {

struct TarnAIDiscoveredLocalModel {
  std::string id;  // "ollama/<name>" or "lmstudio/<id>"
  std::string providerId;
  std::string apiModelId;
  std::string displayName;
  std::optional<int64_t> sizeBytes;
  std::optional<TarnAIModelSpec> catalogMatch;

  friend bool operator==(const TarnAIDiscoveredLocalModel&, const TarnAIDiscoveredLocalModel&) = default;
};

}  // namespace tarn
