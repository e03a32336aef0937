#pragma once
// Merges the gateway's managed models, the models found on local servers and the catalog into the one
// sorted list of the AI settings card: duplicates removed, installed catalog models marked, each row
// classified by the host's memory. A pure function of its inputs (and, in the short form, of the
// host's memory); never fails.
#include <cstdint>
#include <vector>

#include "TarnKit/Cloud/TarnAIDiscoveredLocalModel.h"
#include "TarnKit/Cloud/TarnAIModelCatalogDocument.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnUnifiedModelRowItem.h"

namespace tarn {

class TarnUnifiedCatalogBuilder {
 public:
  TarnUnifiedCatalogBuilder() = delete;

  // Reads the host's physical memory once, then builds.
  static std::vector<TarnUnifiedModelRowItem> buildRows(const TarnAIModelCatalogDocument& document,
                                                        const std::vector<TarnAIDiscoveredLocalModel>& discoveredLocal,
                                                        TarnLanguage language);
  // With the host's memory given in GiB. Names of equal priority are ordered by a case-insensitive
  // collation of the language's locale.
  static std::vector<TarnUnifiedModelRowItem> buildRows(const TarnAIModelCatalogDocument& document,
                                                        const std::vector<TarnAIDiscoveredLocalModel>& discoveredLocal,
                                                        TarnLanguage language, double hostRamGB);

  // The host's physical memory in GiB (bytes / 2^30); 0 when it cannot be read.
  static double hostRamGB();
};

}  // namespace tarn
