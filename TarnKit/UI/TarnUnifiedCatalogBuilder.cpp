/*
 * Merges three sources into one list of model rows: a built-in table of managed models, the models
 * discovered on this machine and the catalog document. buildRows adds them in that order and keeps
 * a set of lower-cased keys, so a row from an earlier source shuts out a later duplicate. A
 * discovered model with a catalog match gets no row of its own; it is used to mark the catalog's
 * row as installed. Finally the rows are sorted by priority and then by name in the given
 * language.
 */
#include "TarnKit/UI/TarnUnifiedCatalogBuilder.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/Memory/KernelMemoryFigures.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

std::string lower(std::string_view text) { return platform::UnicodeText::lowercased(text); }

// Tests before adding, because signed overflow is undefined. A catalog sort order near the maximum
// thus stays last instead of wrapping round to the front: the maximum plus 20 is still the
// maximum.
int64_t saturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

// The fallback fields are used when the catalog document has no entry for the model, so its row
// can be built without one.
struct ManagedModel {
  const char* apiModelId;
  const char* displayNameEN;
  const char* displayNameTR;  // empty: the same name in every language
  bool isRouter;
  int64_t fallbackContextWindow;
  bool fallbackVision;
  bool fallbackReasoning;
  int64_t sortPriority;
  const char* summaryEN;
  const char* summaryTR;
  std::vector<std::string> tags;
};

const std::vector<ManagedModel>& managedModels() {
  static const std::vector<ManagedModel> models = {
      {"veyra-auto",
       "Veyra Auto (Smart Cost Router)",
       "Veyra Auto (Akıllı Maliyet Yönlendirici)",
       true,
       200000,
       true,
       true,
       0,
       "Automatically routes each prompt to the best price/quality model on your shared Veyra Credits.",
       "Her istemi görev zorluğuna göre en verimli fiyat/kalite modeline otomatik yönlendirir.",
       {"veyra", "auto", "router", "smart", "credits", "recommended"}},
      {"veyra-agent-pro",
       "Veyra Agent Pro",
       "",
       false,
       200000,
       true,
       true,
       1,
       "High-capability managed model for complex reasoning, coding, and multi-step agent tasks.",
       "Karmaşık akıl yürütme, kodlama ve çok adımlı ajan görevleri için üst seviye yönetilen model.",
       {"veyra", "agent", "pro", "coding", "vision", "tools"}},
      {"veyra-doc-fast",
       "Veyra Doc Fast",
       "",
       false,
       128000,
       true,
       false,
       2,
       "Ultra-fast, low-cost managed model tuned for summaries, translations, email drafts, and documents.",
       "Özetleme, çeviri, e-posta taslakları ve belge iş akışları için çok hızlı ve ekonomik yönetilen model.",
       {"veyra", "fast", "doc", "summary", "cheap"}},
  };
  return models;
}

// entry may be null. When present, its limits, capabilities and price are used, while the name,
// summary, tags and order come from the table.
TarnUnifiedModelRowItem managedRow(const ManagedModel& managed, const TarnAIModelSpec* entry, TarnLanguage language) {
  TarnUnifiedModelRowItem row;
  row.id = std::string("veyra/") + managed.apiModelId;
  row.apiModelId = managed.apiModelId;
  // Tests the first character for an empty string, so the pointer itself must not be null; use ""
  // for a name that is the same in both languages.
  row.displayName = *managed.displayNameTR ? tarnText(managed.displayNameEN, managed.displayNameTR, language)
                                           : std::string(managed.displayNameEN);
  row.providerId = "veyra";
  row.vendor = "Veyra";
  row.isVeyraManaged = true;
  row.isManagedAutoRouter = managed.isRouter;
  row.contextWindow = entry ? entry->contextWindow : managed.fallbackContextWindow;
  // The router's cost depends on where it sends each prompt; no single price stands for it.
  if (!managed.isRouter && entry) row.pricing = entry->pricing;
  row.ramFit = TarnAIRamFit::cloud;
  row.supportsVision = entry ? entry->capabilities.vision : managed.fallbackVision;
  row.supportsReasoning = entry ? entry->capabilities.reasoning : managed.fallbackReasoning;
  // The table has no fallback field for tools, so without a catalog entry they are taken as
  // supported.
  row.supportsTools = entry ? entry->capabilities.toolCalling : true;
  row.summaryText = tarnText(managed.summaryEN, managed.summaryTR, language);
  row.tags = managed.tags;
  row.sortPriority = managed.sortPriority;
  return row;
}

TarnUnifiedModelRowItem localOnlyRow(const TarnAIDiscoveredLocalModel& model, int64_t position, TarnLanguage language) {
  TarnUnifiedModelRowItem row;
  row.id = model.id;
  row.apiModelId = model.apiModelId;
  row.displayName = model.displayName;
  row.providerId = model.providerId;
  const bool ollama = model.providerId == "ollama";
  row.vendor = ollama ? "Ollama" : "LM Studio";
  row.isLocal = true;
  row.isInstalledLocally = true;
  row.localSizeBytes = model.sizeBytes;
  // Set without comparing with the host's RAM, unlike in a catalog row.
  row.ramFit = TarnAIRamFit::comfortable;
  row.supportsTools = true;
  row.summaryText = tarnText("Installed locally on this Mac (" + model.providerId + "). 100% offline.",
                             "Bu Mac'te yerel olarak kurulu (" + model.providerId + "). %100 çevrimdışı.", language);
  row.tags = {"local", "installed", model.providerId};
  // Starts after the managed rows, which use 0 to 2: the model at index 2 gets 12. From index 10
  // on, the values reach 20, where installed catalog rows begin, and the two kinds can interleave.
  row.sortPriority = saturatingAdd(10, position);
  if (ollama) row.ollamaTag = model.apiModelId;
  return row;
}

// installed may be null. It supplies only the installed flag and the size on disk; the rest of the
// row comes from the catalog entry, the given priority and the host's RAM.
TarnUnifiedModelRowItem catalogRow(const TarnAIModelSpec& spec, const TarnAIDiscoveredLocalModel* installed,
                                   int64_t sortPriority, double hostRamGB, TarnLanguage language) {
  TarnUnifiedModelRowItem row;
  row.id = spec.id;
  row.apiModelId = spec.apiModelId;
  row.displayName = spec.displayName;
  row.providerId = spec.providerId;
  row.vendor = spec.vendor;
  row.isVeyraManaged = lower(spec.providerId) == "veyra";
  row.isLocal = spec.isLocal();
  row.isInstalledLocally = installed != nullptr;
  row.contextWindow = spec.contextWindow;
  row.pricing = spec.pricing;
  if (spec.localSpecs) {
    row.minRamGb = spec.localSpecs->minRamGb;
    row.recommendedRamGb = spec.localSpecs->recommendedRamGb;
    row.ollamaTag = spec.localSpecs->ollamaTag;
  }
  if (installed) row.localSizeBytes = installed->sizeBytes;
  row.ramFit = spec.ramFit(hostRamGB);
  row.supportsVision = spec.capabilities.vision;
  row.supportsReasoning = spec.capabilities.reasoning;
  row.supportsTools = spec.capabilities.toolCalling;
  row.summaryText = spec.summary.resolved(language);
  row.tags.push_back(spec.family);
  row.tags.insert(row.tags.end(), spec.tags.begin(), spec.tags.end());
  row.sortPriority = sortPriority;
  return row;
}

// Case-insensitive, locale-aware ordering of names: ICU collation at secondary strength (letters and
// accents count, case does not). Without a collator, the lower-cased bytes.
class NameOrder {
 public:
  explicit NameOrder(TarnLanguage language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(language.rawValue()), status);
    // A failed locale skips this step and leaves no collator. ICU warnings, such as falling back
    // to default rules, still count as success.
    if (U_SUCCESS(status)) collator_.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) collator_.reset();
    if (collator_) collator_->setStrength(icu::Collator::SECONDARY);
  }
  // Equal names give false both ways round, as the sort requires of a strict ordering. If the
  // collator fails on a pair, that pair is compared by its lower-cased bytes.
  bool less(const std::string& a, const std::string& b) const {
    if (collator_) {
      UErrorCode status = U_ZERO_ERROR;
      const UCollationResult result = collator_->compareUTF8(a, b, status);
      if (U_SUCCESS(status)) return result == UCOL_LESS;
    }
    return lower(a) < lower(b);
  }

 private:
  std::unique_ptr<icu::Collator> collator_;
};

}  // namespace

double TarnUnifiedCatalogBuilder::hostRamGB() {
  const int64_t bytes = platform::KernelMemoryFigures::read().physicalTotalBytes;
  // A negative reading is clamped to zero, then bytes become units of 2^30: 17179869184 gives
  // 16.0.
  return static_cast<double>(std::max<int64_t>(bytes, 0)) / 1073741824.0;
}

std::vector<TarnUnifiedModelRowItem> TarnUnifiedCatalogBuilder::buildRows(
    const TarnAIModelCatalogDocument& document, const std::vector<TarnAIDiscoveredLocalModel>& discoveredLocal,
    TarnLanguage language) {
  // Reads the machine's memory once for the whole build. The other overload takes the figure as an
  // argument, so its RAM fit does not depend on the machine it runs on.
  return buildRows(document, discoveredLocal, language, hostRamGB());
}

std::vector<TarnUnifiedModelRowItem> TarnUnifiedCatalogBuilder::buildRows(
    const TarnAIModelCatalogDocument& document, const std::vector<TarnAIDiscoveredLocalModel>& discoveredLocal,
    TarnLanguage language, double hostRamGB) {
  std::vector<TarnUnifiedModelRowItem> rows;
  std::set<std::string> taken;

  for (const ManagedModel& managed : managedModels()) {
    const TarnAIModelSpec* entry = document.model(managed.apiModelId);
    rows.push_back(managedRow(managed, entry, language));
    // The catalog loop looks up this bare id to drop the document's own entry for a managed model.
    taken.insert(lower(managed.apiModelId));
    taken.insert(lower(rows.back().id));
  }

  // Joins provider and model in lower case, so "Ollama" with "Llama3:8B" gives "ollama:llama3:8b".
  const auto providerKey = [](std::string_view providerId, std::string_view apiModelId) {
    return lower(providerId) + ":" + lower(apiModelId);
  };
  // Both maps point into discoveredLocal, which outlives them because they are local to this call.
  std::map<std::string, const TarnAIDiscoveredLocalModel*> byCatalogId;
  std::map<std::string, const TarnAIDiscoveredLocalModel*> byKey;
  for (const TarnAIDiscoveredLocalModel& model : discoveredLocal) {
    if (model.catalogMatch) byCatalogId[lower(model.catalogMatch->id)] = &model;
    byKey[providerKey(model.providerId, model.apiModelId)] = &model;
    // Also indexed without the provider, so a catalog entry's Ollama tag can find it. Assignment
    // overwrites: if two models share a key, the later one is found.
    byKey[lower(model.apiModelId)] = &model;
  }

  for (std::size_t i = 0; i < discoveredLocal.size(); ++i) {
    const TarnAIDiscoveredLocalModel& model = discoveredLocal[i];
    if (model.catalogMatch) continue;
    // insert reports false for a key already present, so the first of several equal discovered
    // models keeps the row.
    if (!taken.insert(providerKey(model.providerId, model.apiModelId)).second) continue;
    // The index counts the whole discovered list, matched and repeated models included, so
    // priorities may have gaps.
    rows.push_back(localOnlyRow(model, static_cast<int64_t>(i), language));
  }

  const auto find = [](const std::map<std::string, const TarnAIDiscoveredLocalModel*>& index,
                       const std::string& key) -> const TarnAIDiscoveredLocalModel* {
    const auto it = index.find(key);
    return it != index.end() ? it->second : nullptr;
  };
  for (const TarnAIModelSpec& spec : document.models) {
    if (lower(spec.providerId) == "veyra" && taken.count(lower(spec.apiModelId))) continue;
    const std::string key = providerKey(spec.providerId, spec.apiModelId);
    // Drops repeats within the document, and also an entry whose provider and model already have a
    // row from the discovered list.
    if (!taken.insert(key).second) continue;
    // Tried from the most certain link to the loosest: the discovered model's own catalog match,
    // then equal provider and model ids, then the entry's Ollama tag.
    const TarnAIDiscoveredLocalModel* installed = find(byCatalogId, lower(spec.id));
    if (!installed) installed = find(byKey, key);
    if (!installed && spec.localSpecs && spec.localSpecs->ollamaTag) {
      installed = find(byKey, lower(*spec.localSpecs->ollamaTag));
    }
    // Installed models come first, then cloud ones, then local ones not yet installed: with a sort
    // order of 5 they get 25, 105 and 205. A sort order of 80 or more can carry an installed model
    // in among the cloud ones.
    const int64_t base = installed ? 20 : (spec.isLocal() ? 200 : 100);
    rows.push_back(catalogRow(spec, installed, saturatingAdd(base, spec.sortOrder), hostRamGB, language));
  }

  // Built once here, so one collator serves every comparison of the sort.
  const NameOrder names(language);
  // Stable, so rows equal in priority and name keep the order in which they were added: managed,
  // discovered, catalog.
  std::stable_sort(rows.begin(), rows.end(), [&](const TarnUnifiedModelRowItem& a, const TarnUnifiedModelRowItem& b) {
    if (a.sortPriority != b.sortPriority) return a.sortPriority < b.sortPriority;
    return names.less(a.displayName, b.displayName);
  });
  return rows;
}

}  // namespace tarn
