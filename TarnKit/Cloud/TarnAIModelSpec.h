/*
 * Gathers what the catalog says about a model into a plain value that can be copied, compared and
 * hashed. Nested records hold the grouped figures, and the optional ones stay empty when the
 * catalog gives none. The deployment text drives behaviour: isLocal reads it, and ramFit asks
 * isLocal before it looks at localSpecs. The fields() list gives each member its text key, and
 * comparison and hashing pass the whole record to TarnAIRecordCoding.
 */
#pragma once
// One model of the AI catalog: who serves it under which name, its limits, modalities and
// capabilities, and optional prices, performance and local-run figures. Identified by id.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAILocalModelSpecs.h"
#include "TarnKit/Cloud/TarnAILocalizedList.h"
#include "TarnKit/Cloud/TarnAILocalizedText.h"
#include "TarnKit/Cloud/TarnAIModelCapabilities.h"
#include "TarnKit/Cloud/TarnAIModelModalities.h"
#include "TarnKit/Cloud/TarnAIModelPerformance.h"
#include "TarnKit/Cloud/TarnAIModelPricing.h"
#include "TarnKit/Cloud/TarnAIRamFit.h"
#include "TarnKit/Cloud/TarnAIRecordCoding.h"

namespace tarn {

struct TarnAIModelSpec {
  std::string id;
  std::string providerId;
  std::string apiModelId;
  std::vector<std::string> aliases;
  std::string displayName;
  std::string family;
  std::string vendor;
  std::string tier;
  std::string deployment;
  std::string status;
  // Kept as text and not checked here, so code that needs a real date must parse it and allow for
  // failure.
  std::optional<std::string> releaseDate;
  std::optional<std::string> knowledgeCutoff;
  std::optional<std::string> license;
  // The empty braces here and below make a default-built spec start at 0 and false instead of
  // indeterminate values. A 0 can therefore also mean that nothing was filled in.
  int64_t contextWindow{};
  int64_t maxOutputTokens{};
  int64_t defaultMaxOutputTokens{};
  double defaultTemperature{};
  bool supportsTemperature{};
  bool usesMaxCompletionTokens{};
  TarnAIModelModalities modalities{};
  TarnAIModelCapabilities capabilities{};
  std::vector<std::string> reasoningEffortLevels;
  // Absent means no price record at all. That differs from a record without prices, for which
  // isFree() is true, so test for presence before asking.
  std::optional<TarnAIModelPricing> pricing;
  std::optional<TarnAIModelPerformance> performance;
  // Without it ramFit answers cloud even for a local deployment. A present record may still lack
  // either memory figure; ramFit then fills in defaults.
  std::optional<TarnAILocalModelSpecs> localSpecs;
  std::vector<std::string> recommendedFor;
  std::vector<std::string> tags;
  int64_t sortOrder{};
  TarnAILocalizedText summary{};
  TarnAILocalizedList strengths{};
  TarnAILocalizedList limitations{};

  // deployment lower-cased is "local" (no trimming).
  bool isLocal() const;
  // How a local model fits a machine with that much memory (GiB); hosted models and local ones without
  // local figures are cloud.
  TarnAIRamFit ramFit(double hostRamGB) const;

  // Uses member pointers, so the list needs no object and can be built at compile time. Each of
  // the members above has an entry; a new one must be added by hand, as the code compiles without
  // it.
  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(
        field("id", &TarnAIModelSpec::id), field("providerId", &TarnAIModelSpec::providerId),
        field("apiModelId", &TarnAIModelSpec::apiModelId), field("aliases", &TarnAIModelSpec::aliases),
        field("displayName", &TarnAIModelSpec::displayName), field("family", &TarnAIModelSpec::family),
        field("vendor", &TarnAIModelSpec::vendor), field("tier", &TarnAIModelSpec::tier),
        field("deployment", &TarnAIModelSpec::deployment), field("status", &TarnAIModelSpec::status),
        field("releaseDate", &TarnAIModelSpec::releaseDate),
        field("knowledgeCutoff", &TarnAIModelSpec::knowledgeCutoff), field("license", &TarnAIModelSpec::license),
        field("contextWindow", &TarnAIModelSpec::contextWindow),
        field("maxOutputTokens", &TarnAIModelSpec::maxOutputTokens),
        field("defaultMaxOutputTokens", &TarnAIModelSpec::defaultMaxOutputTokens),
        field("defaultTemperature", &TarnAIModelSpec::defaultTemperature),
        field("supportsTemperature", &TarnAIModelSpec::supportsTemperature),
        field("usesMaxCompletionTokens", &TarnAIModelSpec::usesMaxCompletionTokens),
        field("modalities", &TarnAIModelSpec::modalities), field("capabilities", &TarnAIModelSpec::capabilities),
        field("reasoningEffortLevels", &TarnAIModelSpec::reasoningEffortLevels),
        field("pricing", &TarnAIModelSpec::pricing), field("performance", &TarnAIModelSpec::performance),
        field("localSpecs", &TarnAIModelSpec::localSpecs), field("recommendedFor", &TarnAIModelSpec::recommendedFor),
        field("tags", &TarnAIModelSpec::tags), field("sortOrder", &TarnAIModelSpec::sortOrder),
        field("summary", &TarnAIModelSpec::summary), field("strengths", &TarnAIModelSpec::strengths),
        field("limitations", &TarnAIModelSpec::limitations));
  }
  // Hands over the whole records and not just the ids, so a shared id alone is not the test for
  // equality.
  friend bool operator==(const TarnAIModelSpec& a, const TarnAIModelSpec& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn

// Must be visible before anything uses the spec as a key in an unordered container, hence its
// place right after the type. It has to agree with operator==: equal specs need equal hashes.
template <>
struct std::hash<tarn::TarnAIModelSpec> {
  std::size_t operator()(const tarn::TarnAIModelSpec& v) const { return tarn::TarnAIRecordCoding::hashRecord(v); }
};
