#pragma once
// What the AI settings views read of the model catalog store at one moment.
#include <vector>

#include "TarnKit/Cloud/TarnAIDiscoveredLocalModel.h"
#include "TarnKit/Cloud/TarnAIModelCatalogDocument.h"
#include "TarnKit/Cloud/TarnAIModelSyncMeta.h"

namespace tarn {

struct TarnModelCatalogSnapshot {
  TarnAIModelCatalogDocument document;
  TarnAIModelSyncMeta meta;
  std::vector<TarnAIDiscoveredLocalModel> discoveredLocalModels;
  bool isSyncing = false;

  friend bool operator==(const TarnModelCatalogSnapshot&, const TarnModelCatalogSnapshot&) = default;
};

}  // namespace tarn
