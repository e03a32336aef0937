// Rebuilding the AI settings card with the all-models list open over a large catalog: what every search
// keystroke and every scroll step costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnAIUnifiedSettingsCard.h"
#include "TarnKit/UI/TarnRecordingClipboard.h"
#include "TarnKit/UI/TarnRecordingCreditsAccountPort.h"
#include "TarnKit/UI/TarnRecordingModelCatalogPort.h"
#include "TarnKit/UI/TarnRecordingURLOpener.h"

namespace {

using namespace platform::ui;

// Measures rebuilding and laying out the settings card over a catalog of made-up models. Card
// fills the recording catalog first, then makes the settings card on top of it and toggles the
// all-models list. Each benchmark builds one Card before its timed loop; each pass changes one
// input, the scroll offset or the query, and lays out a new body. The config callbacks hold this,
// so a Card must stay where it was built: a copy's card would still read and write the first one's
// config.
struct Card {
  std::shared_ptr<tarn::TarnRecordingCreditsAccountPort> credits =
      std::make_shared<tarn::TarnRecordingCreditsAccountPort>(tarn::TarnCreditsAccountSnapshot{});
  std::shared_ptr<tarn::TarnRecordingModelCatalogPort> catalog =
      std::make_shared<tarn::TarnRecordingModelCatalogPort>();
  tarn::TarnAIConfig config = tarn::TarnAIConfig::make(tarn::TarnAIProvider::veyraCredits, std::nullopt, std::nullopt);
  std::shared_ptr<tarn::TarnAIUnifiedSettingsCard> card;

  explicit Card(int models) {
    catalog->update([&](tarn::TarnModelCatalogSnapshot& s) {
      for (int i = 0; i < models; ++i) {
        tarn::TarnAIModelSpec spec;
        // The running number keeps ids unique while 40 vendors are shared among them: i = 41 gives
        // vendor1/model-41.
        spec.id = "vendor" + std::to_string(i % 40) + "/model-" + std::to_string(i);
        spec.providerId = "vendor" + std::to_string(i % 40);
        spec.apiModelId = "model-" + std::to_string(i);
        spec.displayName = "Model " + std::to_string(i);
        spec.vendor = "Vendor " + std::to_string(i % 40);
        spec.deployment = "cloud";
        spec.capabilities.vision = i % 3 == 0;
        spec.capabilities.reasoning = i % 5 == 0;
        tarn::TarnAIModelPricing pricing;
        // Prices repeat every 60 models and include zero: i = 60 gives 0 and 0, i = 61 gives 0.1
        // and 0.4.
        pricing.inputPer1M = 0.1 * (i % 60);
        pricing.outputPer1M = 0.4 * (i % 60);
        spec.pricing = pricing;
        spec.summary.en = "A capable general model for writing, analysis and code.";
        s.document.models.push_back(spec);
      }
    });
    tarn::TarnAIUnifiedSettingsCard::Inputs in;
    in.config = {[this] { return config; }, [this](const tarn::TarnAIConfig& value) { config = value; }};
    in.onSaveAPIKey = [](const std::string&) { return true; };
    in.accentColor = tarn::TarnGlassTokens::accentViolet;
    in.language = tarn::TarnLanguage::en;
    in.credits = {credits, std::make_shared<tarn::TarnRecordingURLOpener>(),
                  std::make_shared<tarn::TarnRecordingClipboard>()};
    in.catalogStore = catalog;
    card = tarn::TarnAIUnifiedSettingsCard::make(std::move(in));
    card->toggleAllModels();
  }
};

// One rebuild: the card's body from the stores, laid out at the settings window's width.
void BM_RebuildAllModelsList(benchmark::State& state) {
  Card card(static_cast<int>(state.range(0)));
  PangoTextMeasurer measurer(2);
  double offset = 0;
  for (auto _ : state) {
    card.card->modelListPosition()->offset = offset;
    benchmark::DoNotOptimize(ViewLayout(measurer).layout(card.card->body(), {620, 6000}));
    // From 0 the offset grows by 1234 until it passes 200000. The 163rd step reaches 201142, which
    // is still laid out once, and the pass after it starts again at 0.
    offset = offset > 200000 ? 0 : offset + 1234;  // scrolled on a little each time
  }
}
BENCHMARK(BM_RebuildAllModelsList)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A search keystroke: the query changes, the rows are filtered again and the card is rebuilt.
void BM_SearchKeystroke(benchmark::State& state) {
  Card card(10000);
  PangoTextMeasurer measurer(2);
  const std::string queries[] = {"m", "mo", "mod", "mode", "model", "model-1", "model-12"};
  std::size_t at = 0;
  for (auto _ : state) {
    // Each query extends the one before, until the eighth pass wraps round to "m", so two passes
    // in a row never set the same text. All 10,000 ids contain "model", but only 111 contain
    // "model-12": 12, 120 to 129 and 1200 to 1299.
    card.card->setSearchQuery(queries[at++ % 7]);
    benchmark::DoNotOptimize(ViewLayout(measurer).layout(card.card->body(), {620, 6000}));
  }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
