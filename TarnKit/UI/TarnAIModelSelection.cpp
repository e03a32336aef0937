/*
 * Picks rows out of the merged model list, turns a chosen row into a configuration and words the
 * chips that describe it, keeping no state between calls. Row lookups compare lower-cased ids, so
 * the casing used by a catalog or a typed model does not matter. An address taken from the catalog
 * has to pass mayCarryOwnKey() before it enters a configuration. pickRow() and tileRow() return
 * pointers into the caller's vector, which must outlive their use.
 */
#include "TarnKit/UI/TarnAIModelSelection.h"

#include <cmath>

#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnCreditsUIFormatter.h"

namespace tarn {

namespace {

using Row = TarnUnifiedModelRowItem;

std::string lower(std::string_view text) { return platform::UnicodeText::lowercased(text); }

// Every leading and trailing "/" removed.
std::string trimSlashes(std::string_view text) {
  // The two loops stop where the ends meet, so a text of slashes alone gives an empty string, and
  // "/a/b//" gives "a/b".
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == '/') ++begin;
  while (end > begin && text[end - 1] == '/') --end;
  return std::string(text.substr(begin, end - begin));
}

std::string gatewayEndpoint() { return TarnAIProvider(TarnAIProvider::veyraCredits).defaultEndpoint(); }

TarnAIConfig config(TarnAIProvider provider, std::string endpoint, std::string model) {
  TarnAIConfig result;
  result.provider = provider;
  result.endpointURL = std::move(endpoint);
  result.model = std::move(model);
  return result;
}

}  // namespace

// The views point at string literals, so the returned list stays valid after the call. The order
// is the preference: pickRow() stops at the first entry that some row has.
std::vector<std::string_view> TarnAIModelSelection::candidates(QuickPick pick) {
  switch (pick) {
    case QuickPick::automatic:
      return {"veyra/veyra-auto", "veyra-auto", "openai/gpt-5-mini"};
    case QuickPick::fast:
      return {"openai/gpt-5-mini", "google/gemini-2.5-flash"};
    case QuickPick::best:
      return {"anthropic/claude-sonnet-4-5", "openai/gpt-5", "google/gemini-2.5-pro"};
    case QuickPick::local:
      return {"ollama/qwen3:8b", "ollama/llama3.2", "ollama/gemma3:12b"};
  }
  return {};
}

const Row* TarnAIModelSelection::pickRow(const Rows& rows, const std::vector<std::string_view>& candidates) {
  // Candidates form the outer loop, so their order beats the order of the rows: with candidates x,
  // y and rows y, x the result is row x.
  for (const std::string_view candidate : candidates) {
    const std::string key = lower(candidate);
    for (const Row& row : rows)
      if (lower(row.id) == key || lower(row.apiModelId) == key) return &row;
  }
  return nullptr;
}

const Row* TarnAIModelSelection::tileRow(const Rows& rows, QuickPick pick) {
  // An installed model is preferred, whatever its id. With none installed the tile falls through
  // to the candidates and may return a row that still has to be installed, which the tile's text
  // has to allow for.
  if (pick == QuickPick::local)
    for (const Row& row : rows)
      if (row.isLocal && row.isInstalledLocally) return &row;
  return pickRow(rows, candidates(pick));
}

bool TarnAIModelSelection::isRowSelected(const Row& row, std::string_view configuredModel) {
  // Only the configured text is trimmed; the row's ids are compared as they are apart from case.
  const std::string model = lower(platform::UnicodeText::trimmingWhitespaceAndNewlines(configuredModel));
  if (lower(row.apiModelId) == model || lower(row.id) == model) return true;
  return row.ollamaTag && lower(*row.ollamaTag) == model;
}

std::string TarnAIModelSelection::activeModelTitle(const Rows& rows, const std::string& configuredModel) {
  for (const Row& row : rows)
    if (isRowSelected(row, configuredModel)) return row.displayName;
  return configuredModel.empty() ? std::string("Veyra Auto") : configuredModel;
}

TarnAIConfig TarnAIModelSelection::configForRow(const Row& row, const TarnAIConfig& current,
                                                const TarnAIModelCatalogDocument& document) {
  // Gateway rows come first, before the provider is looked up or the current configuration
  // matters. They are written with apiModelId, unlike other cloud rows sent through the gateway
  // below, which are written with their catalog id.
  if (row.isVeyraManaged) return config(TarnAIProvider::veyraCredits, gatewayEndpoint(), row.apiModelId);
  const TarnAIProviderSpec* spec = document.provider(row.providerId);
  if (row.isLocal) {
    if (lower(row.providerId) == "ollama")
      return config(TarnAIProvider::ollamaLocal, TarnAIProvider(TarnAIProvider::ollamaLocal).defaultEndpoint(),
                    row.ollamaTag.value_or(row.apiModelId));
    // Base and path fall back together when the catalog has no such provider. Trimming the base
    // keeps the slash from doubling: a base ending in "/v1/" and the path "/chat/completions" join
    // as "/v1/chat/completions".
    std::string endpoint = trimSlashes(spec ? std::string_view(spec->defaultBaseUrl) : localServerBase) +
                           (spec ? spec->chatPath : std::string(localChatPath));
    // A catalog address that could leak the key goes to the local server instead.
    if (!mayCarryOwnKey(endpoint)) endpoint = trimSlashes(localServerBase) + std::string(localChatPath);
    // Local servers other than Ollama are stored under the openAI provider with a local address,
    // so the provider alone does not tell a local row from a cloud one.
    return config(TarnAIProvider::openAI, std::move(endpoint), row.apiModelId);
  }
  if (current.provider == TarnAIProvider::veyraCredits)
    return config(TarnAIProvider::veyraCredits, gatewayEndpoint(), row.id);
  // The built-in address stands unless the catalog entry both speaks the compatible format and has
  // an address that may carry the key. An unknown provider therefore keeps the default address but
  // still gets the row's own model id.
  std::string endpoint = TarnAIProvider(TarnAIProvider::openAI).defaultEndpoint();
  if (spec && spec->apiFormat == "openai-compatible") {
    std::string fromCatalog = trimSlashes(spec->defaultBaseUrl) + spec->chatPath;
    if (mayCarryOwnKey(fromCatalog)) endpoint = std::move(fromCatalog);
  }
  return config(TarnAIProvider::openAI, std::move(endpoint), row.apiModelId);
}

TarnAIConfig TarnAIModelSelection::configForProvider(TarnAIProvider provider) {
  return config(provider, provider.defaultEndpoint(), std::string(provider.defaultModel()));
}

TarnAIModelFilterCategory TarnAIModelSelection::categoryForProvider(TarnAIProvider provider,
                                                                    bool hasDiscoveredLocalModels) {
  switch (provider.value()) {
    case TarnAIProvider::veyraCredits:
      return TarnAIModelFilterCategory::veyra;
    case TarnAIProvider::openAI:
      return TarnAIModelFilterCategory::cloud;
    case TarnAIProvider::ollamaLocal:
      return hasDiscoveredLocalModels ? TarnAIModelFilterCategory::installed : TarnAIModelFilterCategory::local;
  }
  return TarnAIModelFilterCategory::all;
}

bool TarnAIModelSelection::mayCarryOwnKey(std::string_view endpoint) {
  try {
    // Only whether the call throws counts; its result is dropped. Errors of other types are not
    // caught and reach the caller.
    TarnCreditsAccountManager::secureEndpoint(endpoint, "");
    return true;
  } catch (const TarnCreditsError&) {
    return false;
  }
}

std::string TarnAIModelSelection::priceTier(const Row& row, TarnLanguage language) {
  auto text = [language](std::string_view en, std::string_view tr) { return tarnText(en, tr, language); };
  // The order decides: a local row says so even if it has a price, and the auto router is named
  // before its pricing is read.
  if (row.isLocal) return text("Free · Local", "Ücretsiz · Yerel");
  if (row.isManagedAutoRouter) return text("Smart · Economical", "Akıllı · Ekonomik");
  if (!row.pricing) return text("Credits / API", "Kredi / Anahtar");
  if (row.pricing->isFree()) return text("Free", "Ücretsiz");
  // The upper limits are inclusive: 0.35 is still very economical, 1.25 economical and 4 standard,
  // while 4.01 is premium. Pricing without an input price lands in the lowest paid tier.
  const std::optional<double> input = row.pricing->inputPer1M;
  if (!input || *input <= 0.35) return text("Very Economical", "Çok Ekonomik");
  if (*input <= 1.25) return text("Economical", "Ekonomik");
  if (*input <= 4) return text("Standard", "Standart");
  return text("Premium", "Üst Düzey");
}

TarnAIModelSelection::Tint TarnAIModelSelection::priceTierTint(const Row& row) {
  if (row.isLocal) return {TarnGlassTokens::success, "success"};
  return {TarnGlassTokens::textSecondary, "textSecondary"};
}

std::optional<TarnAIModelSelection::Chip> TarnAIModelSelection::memoryChip(const Row& row) {
  if (row.minRamGb && *row.minRamGb > 0) {
    // Far beyond any machine: shown capped rather than overflowing the conversion.
    constexpr double kLargest = 1e12;
    // NaN never gets here, since it fails the test for being above zero; infinity is replaced by
    // the cap. A value of 7.5 rounds to 8 and gives "8+ GB RAM".
    const double rounded = std::isfinite(*row.minRamGb) ? std::round(std::min(*row.minRamGb, kLargest)) : kLargest;
    Tint tint{TarnGlassTokens::textSecondary, "textSecondary"};
    switch (row.ramFit) {
      case TarnAIRamFit::comfortable:
        tint = {TarnGlassTokens::success, "success"};
        break;
      case TarnAIRamFit::tight:
        tint = {TarnGlassTokens::warning, "warning"};
        break;
      case TarnAIRamFit::exceeds:
        tint = {TarnGlassTokens::danger, "danger"};
        break;
      case TarnAIRamFit::cloud:
        break;
    }
    return Chip{std::to_string(static_cast<int64_t>(rounded)) + "+ GB RAM", tint};
  }
  // Reached only without a positive memory figure, so a row shows its memory need or its size, not
  // both.
  if (row.localSizeBytes && *row.localSizeBytes >= 1)
    return Chip{TarnCreditsUIFormatter::formatBytes(*row.localSizeBytes), {TarnGlassTokens::success, "success"}};
  return std::nullopt;
}

std::optional<TarnAIModelSelection::Chip> TarnAIModelSelection::capabilityChip(const Row& row, TarnLanguage language,
                                                                               platform::GraphicsColor accent) {
  // The combined case has to come first, or the vision test below would hide the reasoning
  // ability.
  if (row.supportsVision && row.supportsReasoning)
    return Chip{tarnText("Vision & Deep Thinking", "Görsel & Derin Düşünme", language), {accent, "accent"}};
  if (row.supportsVision)
    return Chip{tarnText("Vision", "Görsel", language), {TarnGlassTokens::textSecondary, "textSecondary"}};
  if (row.supportsReasoning) return Chip{tarnText("Deep Thinking", "Derin Düşünme", language), {accent, "accent"}};
  return std::nullopt;
}

}  // namespace tarn
