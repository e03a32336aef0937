#include "bench/showcase/AccountWindows.h"

#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnAppleCreditTopUpSheetFactory.h"
#include "TarnKit/UI/TarnCreditsAccountStoreAdapter.h"
#include "TarnKit/UI/TarnDesktopURLOpener.h"
#include "TarnKit/UI/TarnModelCatalogStoreAdapter.h"
#include "TarnKit/UI/TarnPasteboardClipboard.h"
#include "bench/showcase/ShowcaseHosting.h"

namespace showcase {

namespace {

using namespace platform::ui;
using platform::shell::Window;
namespace WindowStyle = platform::shell::WindowStyle;
namespace tokens = tarn::TarnGlassTokens;

std::unique_ptr<Window> window(platform::Rect frame, const char* title, std::function<View()> body) {
  auto made = std::make_unique<Window>(frame, WindowStyle::titled | WindowStyle::closable | WindowStyle::resizable,
                                       platform::shell::WindowBacking::buffered, false);
  made->setTitle(title);
  made->setBackgroundColor(kGround);
  made->setContentView(live(std::move(body)));
  return made;
}

// The card learns of a saved or cleared key through new inputs; they come after the card's action has ended,
// which runs inside the callback the old inputs hold.
void tellSavedKey(const std::weak_ptr<tarn::TarnAIUnifiedSettingsCard>& weak,
                  const std::shared_ptr<tarn::TarnAIKeychainAPIKey>& key) {
  platform::MainQueue::post([weak, key] {
    auto card = weak.lock();
    if (!card) return;
    tarn::TarnAIUnifiedSettingsCard::Inputs inputs = card->inputs();
    const bool saved = key->hasSavedKey();
    if (inputs.hasSavedAPIKey == saved) return;
    inputs.hasSavedAPIKey = saved;
    card->setInputs(std::move(inputs));
  });
}

// The wallet store's last error, which the sign-in block leaves to the view around it.
View lastError(const tarn::TarnCreditsAccountPort& store) {
  const auto error = store.snapshot().visibleError();
  if (!error) return View();
  return HStack({Symbol("exclamationmark.triangle.fill", ViewFont::system(11)).foreground(tokens::warning),
                 Text(*error).font(ViewFont::system(11.5)).foreground(tokens::textPrimary).fixedSize(false, true)},
                6, VerticalAlignment::top)
      .padding(9)
      .background(RoundedRectangle(8, tokens::danger.withAlpha(0.16)))
      .identifier("credits.error");
}

}  // namespace

AccountStores AccountStores::program() {
  AccountStores stores;
  stores.credits = {tarn::TarnCreditsAccountStoreAdapter::shared(), tarn::TarnDesktopURLOpener::shared(),
                    tarn::TarnPasteboardClipboard::shared()};
  stores.catalog = tarn::TarnModelCatalogStoreAdapter::shared();
  stores.keyService = "com.veyra.strevio.showcase.ai";
  stores.keyAccount = "openai";
  stores.topUpSheet = tarn::TarnAppleCreditTopUpSheetFactory::shared();
  return stores;
}

AccountWindows openAccountWindows(AccountStores stores) {
  AccountWindows windows;
  windows.config = std::make_shared<tarn::TarnAIConfig>(
      tarn::TarnAIConfig::make(tarn::TarnAIProvider::veyraCredits, std::nullopt, std::nullopt));
  windows.apiKey = std::make_shared<tarn::TarnAIKeychainAPIKey>(stores.keyService, stores.keyAccount);

  // The card's inputs; the key callbacks reach the card once it is made.
  const auto cardSlot = std::make_shared<std::weak_ptr<tarn::TarnAIUnifiedSettingsCard>>();
  tarn::TarnAIUnifiedSettingsCard::Inputs inputs;
  inputs.config = {[config = windows.config] { return *config; },
                   [config = windows.config](const tarn::TarnAIConfig& value) { *config = value; }};
  inputs.hasSavedAPIKey = windows.apiKey->hasSavedKey();
  inputs.onSaveAPIKey = [key = windows.apiKey, cardSlot](const std::string& text) {
    const bool stored = key->save(text);
    tellSavedKey(*cardSlot, key);
    return stored;
  };
  inputs.onClearAPIKey = [key = windows.apiKey, cardSlot] {
    const bool cleared = key->clear();
    tellSavedKey(*cardSlot, key);
    return cleared;
  };
  inputs.accentColor = tokens::accentViolet;
  inputs.credits = stores.credits;
  inputs.catalogStore = stores.catalog;
  inputs.topUpSheet = stores.topUpSheet;
  windows.card = tarn::TarnAIUnifiedSettingsCard::make(std::move(inputs));
  *cardSlot = windows.card;

  // The window scrolls the card when it is shorter than the card's opened sections.
  auto scrolled = std::make_shared<ScrollPosition>();
  windows.aiSettings = window(platform::Rect{20, 40, 620, 900}, "AI settings",
                              [card = windows.card, scrolled] { return Scroll(card->body().padding(16), scrolled); });

  windows.pill =
      tarn::TarnCreditsHeaderPill::make(stores.credits, tokens::accentViolet, std::nullopt, stores.topUpSheet);
  windows.authBlock =
      tarn::TarnCreditsAuthBlock::make(stores.credits, tokens::accentViolet, tarn::TarnLanguage::current(), false);
  windows.credits =
      window(platform::Rect{680, 40, 520, 420}, "Credits",
             [pill = windows.pill, block = windows.authBlock, store = stores.credits.store] {
               // The block has no language of its own: it follows the interface's.
               block->setLanguage(tarn::TarnLanguage::current());
               return VStack({HStack({Text("Strevio").font(ViewFont::system(14, 700)).foreground(tokens::textPrimary),
                                      Spacer(), pill->body()},
                                     10),
                              block->body(), lastError(*store), Spacer()},
                             14, HorizontalAlignment::leading)
                   .padding(16);
             });

  windows.aiSettings->orderFront();
  windows.credits->orderFront();
  // As they come on screen their appearance hooks refresh the wallet unless it is recent (the card the catalog too).
  return windows;
}

}  // namespace showcase
