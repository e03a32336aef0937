#pragma once
// One row of the merged model list of the AI settings card: a model managed by the credits gateway, a
// model found only on a local server, or a catalog model (marked when a local server has it).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnKit/Cloud/TarnAIModelPricing.h"
#include "TarnKit/Cloud/TarnAIRamFit.h"
#include "TarnKit/UI/TarnAIModelFilterCategory.h"

namespace tarn {

struct TarnUnifiedModelRowItem {
  std::string id;
  std::string apiModelId;
  std::string displayName;
  std::string providerId;
  std::string vendor;
  bool isVeyraManaged = false;
  bool isManagedAutoRouter = false;
  bool isLocal = false;
  bool isInstalledLocally = false;
  // Tokens; 0 when not given.
  int64_t contextWindow = 0;
  std::optional<TarnAIModelPricing> pricing;
  std::optional<double> minRamGb;
  std::optional<double> recommendedRamGb;
  std::optional<int64_t> localSizeBytes;
  TarnAIRamFit ramFit = TarnAIRamFit::cloud;
  bool supportsVision = false;
  bool supportsReasoning = false;
  bool supportsTools = false;
  // Already in the language the rows were built for.
  std::string summaryText;
  std::vector<std::string> tags;
  // Ascending; names break ties.
  int64_t sortPriority = 0;
  std::optional<std::string> ollamaTag;

  // The category's gate, then a literal, case-insensitive substring search of the trimmed query in the
  // names, vendor, provider, summary and tags; an empty query matches every row the gate admits.
  bool matches(TarnAIModelFilterCategory category, std::string_view query) const;

  friend bool operator==(const TarnUnifiedModelRowItem&, const TarnUnifiedModelRowItem&) = default;
};

}  // namespace tarn
