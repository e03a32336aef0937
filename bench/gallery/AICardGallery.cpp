// The "ai-card" sheet: the AI settings card in its states (signed out and in, busy, errors, App Store and
// direct builds), in English, Turkish and Arabic (right to left). Writes ai-card-en.png, ai-card-tr.png and
// ai-card-ar.png.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/LayoutDirection.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnAIUnifiedSettingsCard.h"
#include "TarnKit/UI/TarnRecordingClipboard.h"
#include "TarnKit/UI/TarnRecordingCreditsAccountPort.h"
#include "TarnKit/UI/TarnRecordingModelCatalogPort.h"
#include "TarnKit/UI/TarnRecordingURLOpener.h"
#include "bench/gallery/GallerySheet.h"

namespace {

using gallery::GalleryCell;
using gallery::Keep;
using namespace platform::ui;
using tarn::TarnLanguage;

// Builds a cloud model with the same English and Turkish summary for every entry. The id must have
// the form provider/model, since the name used for the API is cut out of it.
tarn::TarnAIModelSpec model(std::string id, std::string provider, std::string name, std::string vendor,
                            std::optional<double> input, bool vision, bool reasoning) {
  tarn::TarnAIModelSpec spec;
  // Copied and not moved, because id is read again two lines below.
  spec.id = id;
  spec.providerId = std::move(provider);
  // Takes what follows the first slash: "openai/gpt-5-mini" gives "gpt-5-mini". Without a slash
  // find returns npos, npos + 1 wraps to 0, and the whole id is used.
  spec.apiModelId = id.substr(id.find('/') + 1);
  spec.displayName = std::move(name);
  spec.vendor = std::move(vendor);
  spec.deployment = "cloud";
  spec.capabilities.vision = vision;
  spec.capabilities.reasoning = reasoning;
  // Without an input price the model has no pricing at all, which is different from a price of 0.
  // The output price is made up as four times the input, so 0.25 gives 1 and 3 gives 12.
  if (input) {
    tarn::TarnAIModelPricing pricing;
    pricing.inputPer1M = input;
    pricing.outputPer1M = *input * 4;
    spec.pricing = pricing;
  }
  spec.summary.en = "A capable general model for writing, analysis and code.";
  spec.summary.tr = "Yazı, analiz ve kod için yetenekli genel bir model.";
  return spec;
}

// A catalog with four priced cloud models, one local model from the document, and one local model
// that was discovered but is not in the document. Only the syncing flag differs between the
// sheet's states.
tarn::TarnModelCatalogSnapshot catalogState(bool syncing) {
  tarn::TarnModelCatalogSnapshot s;
  s.document.catalogVersion = "2026.12.2";
  s.document.models = {
      model("openai/gpt-5-mini", "openai", "GPT-5 mini", "OpenAI", 0.25, true, false),
      model("anthropic/claude-sonnet-4-5", "anthropic", "Claude Sonnet 4.5", "Anthropic", 3, true, true),
      model("google/gemini-2.5-flash", "google", "Gemini 2.5 Flash", "Google", 0.3, true, false),
      model("openai/gpt-5", "openai", "GPT-5", "OpenAI", 1.25, true, true),
  };
  // model() marks everything as cloud, so the local entry is corrected afterwards and given its
  // memory need and tag. It has no price.
  tarn::TarnAIModelSpec llama = model("ollama/llama3.2", "ollama", "Llama 3.2", "Meta", std::nullopt, false, false);
  llama.deployment = "local";
  llama.localSpecs = tarn::TarnAILocalModelSpecs();
  llama.localSpecs->minRamGb = 7.5;
  llama.localSpecs->ollamaTag = "llama3.2";
  s.document.models.push_back(llama);
  // Has the same id form as the document's models, but its own type, and goes into a separate
  // list. Here the display name is simply the model's tag.
  tarn::TarnAIDiscoveredLocalModel found;
  found.id = "ollama/qwen3:8b";
  found.providerId = "ollama";
  found.apiModelId = "qwen3:8b";
  found.displayName = "qwen3:8b";
  found.sizeBytes = 5'200'000'000;
  s.discoveredLocalModels = {found};
  s.isSyncing = syncing;
  return s;
}

// An account with 12,340,000 micros, which at 1000 micros a unit makes 12,340 units. The budget
// stands at 41 of 50, or 82 percent. The near-limit flag and the warning status are set by hand
// and not worked out from these figures, so they have to be changed along with them.
tarn::TarnCreditsAccountSnapshot signedIn() {
  tarn::TarnCreditsAccountSnapshot s;
  s.isSignedIn = true;
  tarn::TarnCreditAccountProfile p;
  p.email = "ada.lovelace@example.com";
  p.availableMicros = 12'340'000;
  p.balanceMicros = 12'340'000;
  p.creditUnitMicros = 1000;
  s.profile = p;
  s.currentAppName = "Strevio";
  tarn::TarnAppBudgetStatus b;
  b.app = "Strevio";
  b.dailyLimitCredits = 50;
  b.spentTodayCredits = 41;
  b.nearLimit = true;
  s.currentAppBudget = b;
  s.healthStatus = tarn::TarnCreditsHealthStatus::warning;
  return s;
}

// One column of the sheet. The first four members are given in this order by the braces in
// cells(), and the flags are then switched on by name, so reordering the members breaks those
// initialisers.
struct State {
  std::string name;
  tarn::TarnCreditsAccountSnapshot credits;
  tarn::TarnModelCatalogSnapshot catalog;
  tarn::TarnAIConfig config;
  bool hasSavedKey = false;
  bool saveFails = false;
  bool openOwnKey = false;
  bool openAllModels = false;
  bool openAdvanced = false;
};

// Describes the three states first, then builds a card for each on recording ports in place of
// real services. The cards and ports are passed through keep because the returned views are drawn
// only after this function has returned.
std::vector<GalleryCell> cells(Keep& keep, TarnLanguage language) {
  const auto accent = tarn::TarnGlassTokens::accentViolet;
  const std::string code(language.rawValue());
  std::vector<State> states;
  {
    State s{"signed out, direct, credits provider",
            {},
            catalogState(false),
            tarn::TarnAIConfig::make(tarn::TarnAIProvider::veyraCredits, std::nullopt, std::nullopt)};
    s.openOwnKey = true;
    states.push_back(s);
  }
  {
    State s{"signed in, own key saved, all models", signedIn(), catalogState(false),
            tarn::TarnAIConfig::make(tarn::TarnAIProvider::openAI, std::nullopt, "gpt-5")};
    s.hasSavedKey = true;
    s.openOwnKey = true;
    s.openAllModels = true;
    states.push_back(s);
  }
  {
    // Puts the conditions that can occur together into one card: a refresh under way, a syncing
    // catalog, an account error, a failed key save and a custom endpoint and model.
    auto credits = signedIn();
    credits.isRefreshing = true;
    credits.distributionChannel = tarn::TarnDistributionChannel::appStore;
    credits.lastError = "The gateway did not answer in time. Your balance may be out of date.";
    State s{"App Store, busy, errors",
            credits,
            catalogState(true),
            {tarn::TarnAIProvider::openAI, "http://models.example.net/v1/chat/completions", "custom-model"}};
    s.saveFails = true;
    s.openOwnKey = true;
    s.openAdvanced = true;
    states.push_back(s);
  }
  std::vector<GalleryCell> out;
  for (const State& state : states) {
    auto credits = keep(std::make_shared<tarn::TarnRecordingCreditsAccountPort>(state.credits));
    auto catalog = keep(std::make_shared<tarn::TarnRecordingModelCatalogPort>(state.catalog));
    // The getter and the setter below share this one copy, so a change made through a card is read
    // back by the same card and reaches neither the other cells nor the state it came from.
    auto config = keep(std::make_shared<tarn::TarnAIConfig>(state.config));
    tarn::TarnAIUnifiedSettingsCard::Inputs in;
    in.config = {[config] { return *config; }, [config](const tarn::TarnAIConfig& value) { *config = value; }};
    in.hasSavedAPIKey = state.hasSavedKey;
    // Copied into a plain bool so that the callback does not refer to state, which is gone once
    // this function returns.
    const bool fails = state.saveFails;
    in.onSaveAPIKey = [fails](const std::string&) { return !fails; };
    in.onClearAPIKey = [] { return true; };
    in.onConnectArventa = [] {};
    in.accentColor = accent;
    in.language = language;
    in.credits = {credits, keep(std::make_shared<tarn::TarnRecordingURLOpener>()),
                  keep(std::make_shared<tarn::TarnRecordingClipboard>())};
    in.catalogStore = catalog;
    auto card = keep(tarn::TarnAIUnifiedSettingsCard::make(std::move(in)));
    // These calls toggle rather than set, so each is made at most once on the new card.
    if (state.openOwnKey) card->toggleOwnKeySection();
    if (state.openAllModels) card->toggleAllModels();
    if (state.openAdvanced) card->toggleAdvancedSettings();
    // The failed save is produced by going through the card's own path: a key is entered first,
    // then saved, and the callback above answers false.
    if (state.saveFails) {
      card->setAPIKeyInput("sk-gallery");
      card->saveAPIKey();
    }
    out.push_back(
        {state.name + " (" + code + ")",
         card->body().layoutDirection(language.isRTL() ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight)});
  }
  return out;
}

// Constructing this object at program start registers the sheet; the drawing runs later, when the
// writer is called with the folder. One Keep spans the three languages, so the objects live until
// the last file is written.
const gallery::GallerySheetRegistration registration("ai-card", [](const std::string& folder) {
  Keep keep;
  bool ok = true;
  for (TarnLanguage language : {TarnLanguage::en, TarnLanguage::tr, TarnLanguage::ar}) {
    // The call stands to the left of && ok, so a failure in one language does not stop the others
    // from being written, yet the result stays false.
    ok = gallery::writeViewSheet(folder + "/ai-card-" + std::string(language.rawValue()) + ".png",
                                 cells(keep, language), {640, 1330}, 3) &&
         ok;
  }
  return ok;
});

}  // namespace
