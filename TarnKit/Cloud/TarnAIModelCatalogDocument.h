#pragma once
// The AI model catalog: its header, providers and models, decoded strictly (one faulty entry
// fails the whole document).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAIModelSpec.h"
#include "TarnKit/Cloud/TarnAIProviderSpec.h"
#include "TarnKit/Cloud/TarnAIRecordCoding.h"

namespace tarn {

struct TarnAIModelCatalogDocument {
  int64_t schemaVersion{};
  std::string catalogVersion;
  std::string updatedAt;
  int64_t ttlSeconds{};
  std::string source;
  std::vector<TarnAIProviderSpec> providers;
  std::vector<TarnAIModelSpec> models;

  // Throws platform::JsonDecodingError naming the failing key path; text that is not JSON fails too.
  static TarnAIModelCatalogDocument decode(std::string_view json);
  static TarnAIModelCatalogDocument fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;

  // The first provider whose id matches ignoring letter case; the id is not trimmed.
  const TarnAIProviderSpec* provider(const std::string& id) const;
  // The first model whose id, API model id or an alias equals the trimmed, lower-cased key.
  const TarnAIModelSpec* model(const std::string& idOrAlias) const;
  // The models passing every filter that is switched on (absent or empty texts and false flags are off).
  // ("models" is the member holding them, so the filter has a name of its own.)
  std::vector<TarnAIModelSpec> modelsMatching(const std::optional<std::string>& providerId,
                                              const std::optional<std::string>& deployment,
                                              const std::optional<std::string>& recommendedFor,
                                              bool requiringToolCalling, bool requiringVision) const;

  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(field("schemaVersion", &TarnAIModelCatalogDocument::schemaVersion),
                           field("catalogVersion", &TarnAIModelCatalogDocument::catalogVersion),
                           field("updatedAt", &TarnAIModelCatalogDocument::updatedAt),
                           field("ttlSeconds", &TarnAIModelCatalogDocument::ttlSeconds),
                           field("source", &TarnAIModelCatalogDocument::source),
                           field("providers", &TarnAIModelCatalogDocument::providers),
                           field("models", &TarnAIModelCatalogDocument::models));
  }
  friend bool operator==(const TarnAIModelCatalogDocument& a, const TarnAIModelCatalogDocument& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn
