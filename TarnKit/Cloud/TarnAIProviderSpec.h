/*
 * Describes a provider as plain data: addresses, authentication, links and display details, mostly
 * as text taken as given. Only deployment is interpreted here, by isLocal. The fields() list ties
 * each member to its text key, and equality and hashing hand the whole record to
 * TarnAIRecordCoding.
 */
#pragma once
// One AI provider of the catalog: how it is reached and shown. Identified by id.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAILocalizedText.h"
#include "TarnKit/Cloud/TarnAIRecordCoding.h"

namespace tarn {

struct TarnAIProviderSpec {
  std::string id;
  std::string name;
  std::string shortName;
  std::string deployment;
  std::string apiFormat;
  // The address and the two paths after it are stored apart and not joined or checked here, so
  // code that combines them must see to the slashes.
  std::string defaultBaseUrl;
  std::string chatPath;
  std::string modelsPath;
  std::string authType;
  std::string authHeader;
  // False in a default-built record, so an unfilled one claims to need no key.
  bool requiresApiKey{};
  std::string apiKeyPrefix;
  std::string website;
  std::string apiKeyUrl;
  std::string docsUrl;
  std::string status;
  std::string accentColor;
  int64_t sortOrder{};
  TarnAILocalizedText description{};

  // deployment lower-cased is "local" (no trimming).
  bool isLocal() const;

  // Each member has an entry. Keys are plain strings, so renaming a member does not change its
  // key, and a forgotten entry causes no compile error.
  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(
        field("id", &TarnAIProviderSpec::id), field("name", &TarnAIProviderSpec::name),
        field("shortName", &TarnAIProviderSpec::shortName), field("deployment", &TarnAIProviderSpec::deployment),
        field("apiFormat", &TarnAIProviderSpec::apiFormat),
        field("defaultBaseUrl", &TarnAIProviderSpec::defaultBaseUrl), field("chatPath", &TarnAIProviderSpec::chatPath),
        field("modelsPath", &TarnAIProviderSpec::modelsPath), field("authType", &TarnAIProviderSpec::authType),
        field("authHeader", &TarnAIProviderSpec::authHeader),
        field("requiresApiKey", &TarnAIProviderSpec::requiresApiKey),
        field("apiKeyPrefix", &TarnAIProviderSpec::apiKeyPrefix), field("website", &TarnAIProviderSpec::website),
        field("apiKeyUrl", &TarnAIProviderSpec::apiKeyUrl), field("docsUrl", &TarnAIProviderSpec::docsUrl),
        field("status", &TarnAIProviderSpec::status), field("accentColor", &TarnAIProviderSpec::accentColor),
        field("sortOrder", &TarnAIProviderSpec::sortOrder), field("description", &TarnAIProviderSpec::description));
  }
  // Takes in the whole record, so providers are not equal merely because their ids match.
  friend bool operator==(const TarnAIProviderSpec& a, const TarnAIProviderSpec& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn

// Needed for use as a key in unordered containers. It must follow any change to operator==, since
// equal providers have to hash alike.
template <>
struct std::hash<tarn::TarnAIProviderSpec> {
  std::size_t operator()(const tarn::TarnAIProviderSpec& v) const { return tarn::TarnAIRecordCoding::hashRecord(v); }
};
