/*
 * Reads, writes and searches the model catalog. Text is parsed by decode and passed to fromJson,
 * where the record coding fills the document; toJson goes the other way. The two lookups return
 * pointers into this document's vectors, valid only while it lives and those vectors are not
 * changed, whereas the filter returns copies.
 */
#include "TarnKit/Cloud/TarnAIModelCatalogDocument.h"

#include <algorithm>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {
namespace {

// Case-insensitive comparison of whole texts, by their lower-cased forms.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
  // Identical texts are settled first, without building two lower-cased copies.
  return a == b || platform::UnicodeText::lowercased(a) == platform::UnicodeText::lowercased(b);
}

}  // namespace

TarnAIModelCatalogDocument TarnAIModelCatalogDocument::fromJson(const nlohmann::json& value) {
  return TarnAIRecordCoding::decodeRecord<TarnAIModelCatalogDocument>(value, "");
}

TarnAIModelCatalogDocument TarnAIModelCatalogDocument::decode(std::string_view json) {
  auto value = platform::JsonReader::parse(json);
  // Failed parsing is raised as the decoding error type, so callers can handle both failures in
  // one place.
  if (!value) throw platform::JsonDecodingError("the catalog is not JSON");
  return fromJson(*value);
}

nlohmann::json TarnAIModelCatalogDocument::toJson() const { return TarnAIRecordCoding::encodeRecord(*this); }

const TarnAIProviderSpec* TarnAIModelCatalogDocument::provider(const std::string& id) const {
  for (const TarnAIProviderSpec& spec : providers) {
    if (equalIgnoringCase(spec.id, id)) return &spec;
  }
  return nullptr;
}

const TarnAIModelSpec* TarnAIModelCatalogDocument::model(const std::string& idOrAlias) const {
  const std::string key =
      platform::UnicodeText::lowercased(platform::UnicodeText::trimmingWhitespaceAndNewlines(idOrAlias));
  // Without this, a blank key would match a model that has an empty API id or alias.
  if (key.empty()) return nullptr;
  for (const TarnAIModelSpec& spec : models) {
    // All names of one model are tried before the next model. If the first has the alias "x" and
    // the second the id "x", the key " X " gives the first.
    if (platform::UnicodeText::lowercased(spec.id) == key) return &spec;
    if (platform::UnicodeText::lowercased(spec.apiModelId) == key) return &spec;
    for (const std::string& alias : spec.aliases) {
      if (platform::UnicodeText::lowercased(alias) == key) return &spec;
    }
  }
  return nullptr;
}

std::vector<TarnAIModelSpec> TarnAIModelCatalogDocument::modelsMatching(
    const std::optional<std::string>& providerId, const std::optional<std::string>& deployment,
    const std::optional<std::string>& recommendedFor, bool requiringToolCalling, bool requiringVision) const {
  auto on = [](const std::optional<std::string>& filter) { return filter && !filter->empty(); };
  std::vector<TarnAIModelSpec> kept;
  for (const TarnAIModelSpec& spec : models) {
    if (on(providerId) && !equalIgnoringCase(*providerId, spec.providerId)) continue;
    if (on(deployment) && !equalIgnoringCase(*deployment, spec.deployment)) continue;
    // Compared exactly, unlike the two filters above: "Coding" does not match an entry "coding".
    if (on(recommendedFor) && std::find(spec.recommendedFor.begin(), spec.recommendedFor.end(), *recommendedFor) ==
                                  spec.recommendedFor.end()) {
      continue;
    }
    if (requiringToolCalling && !spec.capabilities.toolCalling) continue;
    if (requiringVision && !spec.capabilities.vision) continue;
    kept.push_back(spec);
  }
  return kept;
}

}  // namespace tarn
