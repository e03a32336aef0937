#pragma once
// The record of the catalog's last sync, also the content of "sync-meta.json".
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TarnKit/Cloud/TarnAICatalogOrigin.h"

namespace tarn {

struct TarnAIModelSyncMeta {
  std::optional<std::string> etag;
  std::optional<std::string> lastSyncedAt;
  std::optional<std::string> lastCheckedAt;
  std::string sourceUrl;
  std::optional<std::string> catalogVersion;
  TarnAICatalogOrigin origin = TarnAICatalogOrigin::bundled;

  // "sourceUrl" and "origin" required (one of the three texts), the rest may be missing or null.
  // Throws platform::JsonDecodingError.
  static TarnAIModelSyncMeta fromJson(const nlohmann::json& value);
  // Absent values left out; keys sorted, as nlohmann keeps them.
  nlohmann::json toJson() const;

  friend bool operator==(const TarnAIModelSyncMeta&, const TarnAIModelSyncMeta&) = default;
};

}  // namespace tarn
