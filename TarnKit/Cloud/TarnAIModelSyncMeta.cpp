/*
 * Converts the sync record to and from the JSON object kept beside the cached catalog. The two
 * directions mirror each other key by key, so a field added to one must be added to the other or
 * it is lost between runs. The registry catches what fromJson throws and carries on without a
 * stored meta.
 */
#include "TarnKit/Cloud/TarnAIModelSyncMeta.h"

#include "Platform/Json/JsonReader.h"

namespace tarn {

TarnAIModelSyncMeta TarnAIModelSyncMeta::fromJson(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  TarnAIModelSyncMeta meta;
  meta.etag = reader.optionalString("etag");
  meta.lastSyncedAt = reader.optionalString("lastSyncedAt");
  meta.lastCheckedAt = reader.optionalString("lastCheckedAt");
  meta.sourceUrl = reader.requiredString("sourceUrl");
  meta.catalogVersion = reader.optionalString("catalogVersion");
  const std::string origin = reader.requiredString("origin");
  auto parsed = TarnAICatalogOrigins::fromRawValue(origin);
  // Relies on fail throwing, since the next line reads the optional without another check.
  if (!parsed) reader.fail("origin", "is not a catalog origin");
  meta.origin = *parsed;
  return meta;
}

nlohmann::json TarnAIModelSyncMeta::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  // An absent value writes no key, which optionalString reads back as absent.
  if (etag) out["etag"] = *etag;
  if (lastSyncedAt) out["lastSyncedAt"] = *lastSyncedAt;
  if (lastCheckedAt) out["lastCheckedAt"] = *lastCheckedAt;
  out["sourceUrl"] = sourceUrl;
  if (catalogVersion) out["catalogVersion"] = *catalogVersion;
  out["origin"] = std::string(TarnAICatalogOrigins::rawValue(origin));
  return out;
}

}  // namespace tarn
