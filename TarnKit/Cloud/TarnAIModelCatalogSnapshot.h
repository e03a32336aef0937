#pragma once
// The catalog in use, its sync record and the local models found, passed together.
#include <vector>

#include "TarnKit/Cloud/TarnAIDiscoveredLocalModel.h"
#include "TarnKit/Cloud/TarnAIModelCatalogDocument.h"
#include "TarnKit/Cloud/TarnAIModelSyncMeta.h"

namespace tarn {

struct TarnAIModelCatalogSnapshot {
  TarnAIModelCatalogDocument document;
  TarnAIModelSyncMeta meta;
  std::vector<TarnAIDiscoveredLocalModel> discoveredLocalModels;

  friend bool operator==(const TarnAIModelCatalogSnapshot&, const TarnAIModelCatalogSnapshot&) = default;
};

}  // namespace tarn
