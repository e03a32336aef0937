/*
 * Builds the AI settings card as a view tree from its inputs, the snapshots of two stores and its
 * own UI state, and carries out what its controls ask for. body() puts five cards together; their
 * controls reach back through weak pointers into action methods, which write a setting, a key or
 * UI state and end in changed(), the one place that tells the owner. The stores' observers end
 * there too, the catalog's after dropping the cached rows. The sign-in block, budget editor and
 * sheet body are kept between builds and dropped when no longer shown. Instances come from make(),
 * which attaches the observers.
 */
#include "TarnKit/UI/TarnAIUnifiedSettingsCard.h"

#include <limits>
#include <utility>

#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Design/TarnFlowLayout.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassCard.h"
#include "TarnKit/Design/TarnGlassInputField.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnPrimaryButtonStyle.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnAIModelSelection.h"
#include "TarnKit/UI/TarnAppBudgetSummaryBlock.h"
#include "TarnKit/UI/TarnCreditsUIFormatter.h"
#include "TarnKit/UI/TarnCreditsViewParts.h"
#include "TarnKit/UI/TarnUnifiedCatalogBuilder.h"

namespace tarn {

using namespace platform::ui;
using namespace TarnCreditsViewParts;
using Row = TarnUnifiedModelRowItem;
using Selection = TarnAIModelSelection;

namespace {

// Used as a maximum width: the view may grow to whatever it is offered, without asking for a size
// of its own.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The stores are taken by value, so the coroutine's frame owns a share in them and they outlive a
// card that goes away or gets other inputs while a refresh is waiting. The card itself is not
// held.
asio::awaitable<void> appearance(std::shared_ptr<TarnCreditsAccountPort> credits,
                                 std::shared_ptr<TarnModelCatalogPort> catalog, double maxAge) {
  // Fetched before the first wait. It refers to this coroutine's own cancellation state, so the
  // check after the account refresh sees a cancel that arrived in between.
  const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  co_await credits->refreshIfStale(maxAge);
  // Gone from the screen while the account refreshed: the catalog waits for the next appearance.
  if (platform::MainTask::isCancelled(state)) co_return;
  co_await catalog->refresh(false, true);
}
// Like the two below, holds its store by value for as long as the call runs, because the button
// that starts it does not wait for it.
asio::awaitable<void> refreshTask(std::shared_ptr<TarnCreditsAccountPort> store) { co_await store->refresh(); }
asio::awaitable<void> signOutTask(std::shared_ptr<TarnCreditsAccountPort> store) { co_await store->signOut(); }
// The run the user asks for passes true as the first argument, where the run on appearing passes
// false.
asio::awaitable<void> catalogTask(std::shared_ptr<TarnModelCatalogPort> store) { co_await store->refresh(true, true); }

View fullWidth(const View& view, Alignment alignment = Alignment::leading()) {
  return view.flexibleFrame(std::nullopt, std::nullopt, kInfinity, std::nullopt, std::nullopt, std::nullopt, alignment);
}

FrameSpec fixedWidth(double width, Alignment alignment = {}) {
  FrameSpec spec;
  spec.width = width;
  spec.alignment = alignment;
  return spec;
}

View subtleDivider() { return Divider().foreground(TarnGlassTokens::borderSubtle, "borderSubtle"); }

// The colour is what gets drawn and the token is the name that goes with it. They are separate
// arguments that nothing compares, so a change to one at a call site needs the matching change to
// the other.
View text(const std::string& value, ViewFont font, platform::GraphicsColor color, const std::string& token) {
  return tinted(Text(value).font(font), color, token);
}

// A capsule filled with the colour at the opacity, behind the padded label.
View capsuleLabel(const View& label, double horizontal, double vertical, platform::GraphicsColor fill,
                  std::optional<platform::GraphicsColor> stroke = std::nullopt) {
  // The insets list the vertical value first, although the parameters start with the horizontal
  // one: a call with 9, 3 gives 9 at the sides and 3 above and below.
  return label.padding(platform::EdgeInsets{vertical, horizontal, vertical, horizontal})
      .background(Capsule(fill, stroke, 1));
}

// A rounded surface that is also the click target.
View surface(const View& content, double radius, platform::GraphicsColor fill, platform::GraphicsColor stroke) {
  // The hit shape repeats the radius that is drawn, so the empty space between a tile's texts
  // takes clicks as well, up to the rounded corners.
  ShapeStyle hit;
  hit.kind = ShapeKind::roundedRectangle;
  hit.cornerRadius = radius;
  return content.background(RoundedRectangle(radius, fill))
      .overlay(RoundedRectangle(radius, std::nullopt, stroke, 1))
      .contentShape(hit);
}

}  // namespace

// The observers are attached here and not in the constructor because weak_from_this() gives an
// empty pointer until a shared_ptr owns the object; a callback built earlier would do nothing when
// called.
std::shared_ptr<TarnAIUnifiedSettingsCard> TarnAIUnifiedSettingsCard::make(Inputs inputs) {
  std::shared_ptr<TarnAIUnifiedSettingsCard> card(new TarnAIUnifiedSettingsCard(std::move(inputs)));
  std::weak_ptr<TarnAIUnifiedSettingsCard> weak = card;
  auto changed = [weak] {
    if (auto self = weak.lock()) self->changed();
  };
  // Account changes do not touch the merged rows, so this observer only reports. The catalog's
  // callback also resets the row cache. Both hold the card weakly, so a store that outlives the
  // card finds nothing to call.
  card->creditsObservation_ = card->inputs_.credits.store->observe(changed);
  card->catalogObservation_ = card->inputs_.catalogStore->observe(card->catalogChanged());
  return card;
}

TarnAIUnifiedSettingsCard::TarnAIUnifiedSettingsCard(Inputs inputs)
    : inputs_(std::move(inputs)), uiState_(std::make_unique<TarnAIUnifiedSettingsUIState>()) {}

// Covers a card that is released without a disappear() before it, so that its appearance refresh
// does not go on to the catalog.
TarnAIUnifiedSettingsCard::~TarnAIUnifiedSettingsCard() { appearTask_.cancel(); }

void TarnAIUnifiedSettingsCard::setInputs(Inputs inputs) {
  // Both comparisons need the old inputs and have to be made before the move: afterwards the old
  // stores are gone from inputs_ and the parameter is in a moved-from state.
  const bool sameCredits = inputs.credits.store == inputs_.credits.store;
  const bool sameCatalog = inputs.catalogStore == inputs_.catalogStore;
  inputs_ = std::move(inputs);
  std::weak_ptr<TarnAIUnifiedSettingsCard> weak = weak_from_this();
  auto changed = [weak] {
    if (auto self = weak.lock()) self->changed();
  };
  // The three blocks were built around the old account store and would go on showing and changing
  // it, so they are dropped and made anew when next shown. With the same store they stay, and an
  // open editor or sign-in is not interrupted by an update of the other inputs.
  if (!sameCredits) {
    creditsObservation_ = inputs_.credits.store->observe(changed);
    authBlock_ = nullptr;
    editor_ = nullptr;
    sheetBody_ = nullptr;
  }
  if (!sameCatalog) catalogObservation_ = inputs_.catalogStore->observe(catalogChanged());
  // Dropped even when the catalog store is the same; the next build pays for one merge and is sure
  // to match the new inputs.
  rowsCache_.reset();
  // The local lambda hides the method of the same name, hence the explicit this.
  this->changed();
}

std::function<void()> TarnAIUnifiedSettingsCard::catalogChanged() {
  std::weak_ptr<TarnAIUnifiedSettingsCard> weak = weak_from_this();
  return [weak] {
    if (auto self = weak.lock()) {
      // The cache goes first, because changed() calls the owner's hook directly and an owner that
      // builds the view right there would otherwise get the old rows.
      self->rowsCache_.reset();
      self->changed();
    }
  };
}

TarnLanguage TarnAIUnifiedSettingsCard::viewLanguage() const {
  return TarnLanguageAwareUIState::resolvedLanguage(inputs_.language);
}

// Takes both wordings at each call and picks one by the view's language, so texts made during a
// build follow a language change on the next build. Texts that are stored, such as the key
// feedback, keep the language they were made in.
std::string TarnAIUnifiedSettingsCard::t(std::string_view en, std::string_view tr) const {
  (void)uiState_->languageRevision().value();
  return tarnText(en, tr, viewLanguage());
}

void TarnAIUnifiedSettingsCard::changed() {
  // Counted before the hook runs, so that code called from it already sees the new number. The
  // count goes up even when no hook is set.
  ++changes_;
  if (onChange_) onChange_();
}

std::function<void()> TarnAIUnifiedSettingsCard::weakly(void (TarnAIUnifiedSettingsCard::*action)()) const {
  // The view tree must not own the card, so a control holds a weak pointer and does nothing once
  // the card is gone. While the action runs, the locked pointer keeps the card alive, even if the
  // owner lets go of it in the hook. The cast is needed because views are built in const methods
  // while actions change the card.
  std::weak_ptr<const TarnAIUnifiedSettingsCard> weak = weak_from_this();
  return [weak, action] {
    if (auto self = std::const_pointer_cast<TarnAIUnifiedSettingsCard>(weak.lock())) ((*self).*action)();
  };
}

// Gives the caller a copy of the whole list. The card's own build uses sharedRows(), which copies
// only a pointer.
std::vector<Row> TarnAIUnifiedSettingsCard::rows() const { return *sharedRows(); }

std::shared_ptr<const std::vector<Row>> TarnAIUnifiedSettingsCard::sharedRows() const {
  // Merging a large catalog costs more than laying out the card: the rows are kept until the catalog (or the
  // language) changes.
  const TarnLanguage language = viewLanguage();
  // The language is part of the key because buildRows() takes it as an input. A changed catalog
  // does not show up in this test; it is noticed only because catalogChanged() and setInputs()
  // reset the cache.
  if (!rowsCache_ || rowsCache_->first != language) {
    const TarnModelCatalogSnapshot catalog = inputs_.catalogStore->snapshot();
    // The vector is const and shared: a list built earlier keeps the rows its indexes refer to,
    // even after the cache has been replaced by a newer merge.
    rowsCache_.emplace(language, std::make_shared<const std::vector<Row>>(TarnUnifiedCatalogBuilder::buildRows(
                                     catalog.document, catalog.discoveredLocalModels, language)));
  }
  return rowsCache_->second;
}

// MARK: - Actions

void TarnAIUnifiedSettingsCard::selectProvider(TarnAIProvider provider) {
  // Writes a whole new configuration, so an endpoint or model typed by hand is replaced by the
  // provider's defaults, also when the tile already selected is clicked again.
  if (inputs_.config.set) inputs_.config.set(Selection::configForProvider(provider));
  // A message about the key belongs to the key block, which only the openAI provider shows. Left
  // in place, it would come back when that tile is chosen later.
  uiState_->apiKeyFeedback.reset();
  // Moves the full list to the filter that suits the provider: for Ollama this is "installed" when
  // at least one local model was discovered, else "local", so the list does not open on an empty
  // filter.
  uiState_->selectedCategory =
      Selection::categoryForProvider(provider, !inputs_.catalogStore->snapshot().discoveredLocalModels.empty());
  changed();
}

void TarnAIUnifiedSettingsCard::setAPIKeyInput(const std::string& text) {
  // The old text is wiped before the assignment, since assigning a longer string may free the old
  // buffer with its characters still in it.
  uiState_->wipeAPIKeyInput();
  uiState_->apiKeyInput = text;
  changed();
}

void TarnAIUnifiedSettingsCard::saveAPIKey() {
  // A key pasted with a line break is saved without it. Input of whitespace alone ends here
  // without a message; the Save button is disabled by the same test.
  std::string key = platform::UnicodeText::trimmingWhitespaceAndNewlines(uiState_->apiKeyInput);
  if (key.empty()) return;
  // Without a callback nothing is called and the result counts as a failed save, so the user still
  // gets an answer.
  const bool stored = inputs_.onSaveAPIKey && inputs_.onSaveAPIKey(key);
  // The trimmed copy is a second place that holds the key. It is wiped as soon as the callback
  // returns, before the result is looked at, so success and failure both pass through here.
  wipe(key);
  if (stored) {
    uiState_->wipeAPIKeyInput();
    // Only the message is set here. The saved badge and the Clear button go by
    // inputs_.hasSavedAPIKey, which this method leaves alone; the owner updates it through
    // setInputs().
    uiState_->apiKeyFeedback =
        TarnAIUnifiedSettingsUIState::KeyFeedback{t("API key saved.", "API anahtarı kaydedildi.")};
  } else {
    // The input stays, so the user can try again without typing the key anew.
    uiState_->apiKeyFeedback = TarnAIUnifiedSettingsUIState::KeyFeedback{
        t("The API key could not be saved.", "API anahtarı kaydedilemedi."), true};
  }
  changed();
}

void TarnAIUnifiedSettingsCard::clearAPIKey() {
  // The Clear button is left out under the same condition, so this guards calls made from
  // elsewhere.
  if (!inputs_.onClearAPIKey) return;
  // The callback answers whether no key is left. On success a half-typed key is wiped as well; on
  // failure it stays in the field.
  if (inputs_.onClearAPIKey()) {
    uiState_->wipeAPIKeyInput();
    uiState_->apiKeyFeedback =
        TarnAIUnifiedSettingsUIState::KeyFeedback{t("API key removed.", "API anahtarı silindi.")};
  } else {
    uiState_->apiKeyFeedback = TarnAIUnifiedSettingsUIState::KeyFeedback{
        t("The API key could not be removed.", "API anahtarı silinemedi."), true};
  }
  changed();
}

void TarnAIUnifiedSettingsCard::applyModelSelection(const Row& row) {
  // Without a setter the configuration is read-only and the choice is dropped without a report.
  // setEndpoint() and setModel() do the same, while selectProvider() still moves the filter and
  // reports.
  if (!inputs_.config.set) return;
  inputs_.config.set(Selection::configForRow(row, inputs_.config.value(), inputs_.catalogStore->snapshot().document));
  changed();
}

void TarnAIUnifiedSettingsCard::setSearchQuery(const std::string& query) {
  uiState_->searchQuery = query;
  changed();
}

void TarnAIUnifiedSettingsCard::selectCategory(TarnAIModelFilterCategory category) {
  // Clicking the chosen chip again changes nothing, so the owner is not told and no rebuild
  // follows.
  if (uiState_->selectedCategory == category) return;
  uiState_->selectedCategory = category;
  changed();
}

void TarnAIUnifiedSettingsCard::toggleOwnKeySection() {
  uiState_->showOwnKeySection = !uiState_->showOwnKeySection;
  changed();
}

void TarnAIUnifiedSettingsCard::toggleAllModels() {
  uiState_->showAllModels = !uiState_->showAllModels;
  changed();
}

void TarnAIUnifiedSettingsCard::toggleAdvancedSettings() {
  uiState_->showAdvancedSettings = !uiState_->showAdvancedSettings;
  changed();
}

void TarnAIUnifiedSettingsCard::toggleBudgetEditor() {
  uiState_->showBudgetEditor = !uiState_->showBudgetEditor;
  // Each opening starts the editor afresh.
  if (!uiState_->showBudgetEditor) editor_ = nullptr;
  changed();
}

// The handle of the spawned task is not kept here, nor for sign-out and the model list, so
// disappear() and the destructor do not stop them. What the user started runs on after the card
// has left the screen.
void TarnAIUnifiedSettingsCard::refreshAccount() { platform::MainTask::spawn(refreshTask(inputs_.credits.store)); }
void TarnAIUnifiedSettingsCard::topUp() { inputs_.credits.store->openTopUpPage(viewLanguage()); }
void TarnAIUnifiedSettingsCard::openSpending() { inputs_.credits.store->openBudgetsPage(viewLanguage()); }
void TarnAIUnifiedSettingsCard::signOut() { platform::MainTask::spawn(signOutTask(inputs_.credits.store)); }
void TarnAIUnifiedSettingsCard::updateModelList() { platform::MainTask::spawn(catalogTask(inputs_.catalogStore)); }

void TarnAIUnifiedSettingsCard::setEndpoint(const std::string& text) {
  if (!inputs_.config.set) return;
  // Works on a copy of the current configuration and replaces one field, so the provider, the
  // model and the rest go back as they were.
  TarnAIConfig config = inputs_.config.value();
  config.endpointURL = text;
  inputs_.config.set(config);
  changed();
}

void TarnAIUnifiedSettingsCard::setModel(const std::string& text) {
  if (!inputs_.config.set) return;
  TarnAIConfig config = inputs_.config.value();
  // Stored as typed, without trimming, so that the field does not change under the user's cursor.
  // isRowSelected() trims when it compares, and a trailing space does not lose the selected row.
  config.model = text;
  inputs_.config.set(config);
  changed();
}

void TarnAIUnifiedSettingsCard::appear() {
  // A second appearance would otherwise replace the handle of a refresh still running, and
  // disappear() could no longer cancel that one. With the cancel first, at most one appearance
  // refresh stays in charge.
  appearTask_.cancel();
  appearTask_ = platform::MainTask::spawn(appearance(inputs_.credits.store, inputs_.catalogStore, staleAfterSeconds));
}

// If the account refresh is still waiting, appearance() ends after it and leaves the catalog
// alone. Cancelling with nothing running is part of normal use, since the refresh is often done by
// then.
void TarnAIUnifiedSettingsCard::disappear() { appearTask_.cancel(); }

// MARK: - Presentation

View TarnAIUnifiedSettingsCard::disclosureCard(const std::string& title, bool isExpanded,
                                               void (TarnAIUnifiedSettingsCard::*toggle)(),
                                               const std::function<View()>& content,
                                               const std::string& identifier) const {
  const View chevron = tinted(Symbol(isExpanded ? "chevron.down" : "chevron.right", ViewFont::system(10.5, 600)),
                              TarnGlassTokens::textSecondary, "textSecondary")
                           .frame(fixedWidth(12));
  const View titleText = isExpanded
                             ? text(title, ViewFont::system(12, 600), TarnGlassTokens::textPrimary, "textPrimary")
                             : text(title, ViewFont::system(12, 600), TarnGlassTokens::textSecondary, "textSecondary");
  std::vector<View> column{plainButton(fullWidth(HStack({chevron, titleText, Spacer()}, 7)), weakly(toggle))
                               .identifier(identifier + ".header")};
  // The content is built only for an open section, so a closed list costs no filtering. It runs
  // within this call, which is why the callers' lambdas may capture their locals by reference;
  // anything kept by a view inside must be captured by value.
  if (isExpanded) column.push_back(content());
  // The builder moves column out by reference, so it may run once and only before this method
  // returns. The other cards hand over their columns in the same way.
  return fullWidth(
             TarnGlassCard(12, 14,
                           [&] { return VStack(std::move(column), isExpanded ? 12 : 0, HorizontalAlignment::leading); })
                 .body())
      .identifier(identifier);
}

View TarnAIUnifiedSettingsCard::creditsAndBudgetCard(TarnLanguage language) const {
  // One snapshot serves the whole card, so the header, the figures and the error describe the same
  // moment even if the store changes meanwhile.
  const TarnCreditsAccountSnapshot snapshot = inputs_.credits.store->snapshot();
  const TokenColor health = healthColor(snapshot.healthStatus);
  const auto glass = TarnGlassButtonStyle(false).style();

  std::vector<View> header{
      circle(health.color).frame(9, 9).foreground(health.color, health.token).identifier("credits.dot"),
      text(t("1. Veyra Account (Easiest Way)", "1. Veyra Hesabı (En Kolay Yol)"), ViewFont::system(13.5, 700),
           TarnGlassTokens::textPrimary, "textPrimary"),
      Spacer()};
  // The header goes by isSignedIn and the part below by hasAccount(). Where the two differ, a
  // signed-in user without an account sees the refresh button above the sign-in block.
  if (snapshot.isSignedIn) {
    const View label = snapshot.isRefreshing ? busyIndicator(IndicatorSize::mini)
                                             : HStack({Symbol("arrow.clockwise", ViewFont::system(11.5, 500)),
                                                       Text(t("Refresh", "Yenile")).font(ViewFont::system(11.5, 500))},
                                                      4);
    // While a refresh runs, the button is disabled so it cannot start another, and its label is
    // only a spinner. The accessibility label keeps its name in that state.
    header.push_back(Button(label, weakly(&TarnAIUnifiedSettingsCard::refreshAccount), glass)
                         .accessibilityLabel(t("Refresh", "Yenile"))
                         .disabled(snapshot.isRefreshing)
                         .identifier("credits.refresh"));
  } else {
    header.push_back(capsuleLabel(text(t("Not connected", "Bağlı değil"), ViewFont::system(11, 500),
                                       TarnGlassTokens::textSecondary, "textSecondary"),
                                  9, 3, TarnGlassTokens::surface2)
                         .identifier("credits.notConnected"));
  }
  std::vector<View> column{HStack(std::move(header), 8)};

  if (snapshot.hasAccount()) {
    // Once there is an account the sign-in block is of no use; dropping it makes a later sign-out
    // begin with a new one instead of the state left from this sign-in.
    authBlock_ = nullptr;
    const TarnCreditAccountProfile& profile = *snapshot.profile;
    ViewFont balanceFont = ViewFont::system(21, 700, ViewFont::Design::rounded);
    // Digits of equal width keep the figures from shifting sideways when the balance changes.
    balanceFont.monospacedDigits = true;
    ViewFont dollarFont = ViewFont::system(12);
    dollarFont.monospacedDigits = true;
    std::vector<View> figures{HStack(
        {text(TarnCreditsUIFormatter::walletBalanceText(profile.availableMicros, profile.creditUnitMicros, language),
              balanceFont, TarnGlassTokens::textPrimary, "textPrimary")
             .identifier("credits.balance"),
         text(TarnCreditsUIFormatter::dollarEstimateText(static_cast<double>(profile.availableMicros)), dollarFont,
              TarnGlassTokens::textSecondary, "textSecondary")
             .identifier("credits.dollars")},
        8, VerticalAlignment::bottom)};
    if (profile.email && !profile.email->empty())
      figures.push_back(text(*profile.email, ViewFont::system(11.5), TarnGlassTokens::textSecondary, "textSecondary")
                            .identifier("credits.email"));

    const bool appStore = snapshot.distributionChannel.value() == TarnDistributionChannel::appStore;
    std::vector<View> buttons{Button(Text(appStore ? t("Add Credits", "Kredi Yükle") : t("Top Up ↗", "Kredi Yükle ↗")),
                                     weakly(&TarnAIUnifiedSettingsCard::topUp), TarnPrimaryButtonStyle().style())
                                  .identifier("credits.topUp")};
    // The App Store channel has no button for the spending page and a differently worded first
    // button. That button calls topUp() on either channel; what opens is up to the store.
    if (!appStore)
      buttons.push_back(
          Button(Text(t("Spending ↗", "Harcama Özeti ↗")), weakly(&TarnAIUnifiedSettingsCard::openSpending), glass)
              .identifier("credits.spending"));
    buttons.push_back(Button(Text(t("Sign Out", "Çıkış")), weakly(&TarnAIUnifiedSettingsCard::signOut), glass)
                          .identifier("credits.signOut"));
    column.push_back(HStack({VStack(std::move(figures), 3, HorizontalAlignment::leading), Spacer()}, 12)
                         .identifier("credits.balanceRow"));
    column.push_back(TarnFlowLayout(6, 6)(std::move(buttons)).identifier("credits.walletButtons"));

    // Either one is enough: warnings are shown even when there is no budget for the current
    // application, and a budget even without warnings.
    if (!snapshot.budgetWarnings.empty() || snapshot.currentAppBudget) {
      column.push_back(subtleDivider().identifier("credits.budgetDivider"));
      column.push_back(TarnAppBudgetSummaryBlock(snapshot.currentAppName, snapshot.currentAppBudget,
                                                 snapshot.budgetWarnings, language)
                           .body());
    }
    const bool editorShown = uiState_->showBudgetEditor;
    column.push_back(
        plainButton(
            fullWidth(HStack({tinted(Symbol(editorShown ? "chevron.down" : "chevron.right", ViewFont::system(9.5, 600)),
                                     TarnGlassTokens::textMuted, "textMuted"),
                              text(t("Spending limits & low-balance alerts", "Harcama limiti ve düşük bakiye uyarısı"),
                                   ViewFont::system(11.5, 500), TarnGlassTokens::textSecondary, "textSecondary"),
                              Spacer()},
                             5)),
            weakly(&TarnAIUnifiedSettingsCard::toggleBudgetEditor))
            .identifier("credits.editorToggle"));
    if (editorShown) {
      // Made once per opening and then reused, because a new editor at each build would start over
      // while the user works in it. The language is set on every build, since the one given to
      // make() may have changed since.
      if (!editor_) editor_ = TarnAppBudgetEditorBlock::make(inputs_.credits.store, language);
      editor_->setLanguage(language);
      column.push_back(editor_->body());
    } else {
      editor_ = nullptr;
    }
  } else {
    // Without an account the editor is dropped, but showBudgetEditor keeps its value: if the
    // section was open at sign-out, the next sign-in shows it open with a new editor.
    editor_ = nullptr;
    column.push_back(text(t("Use all AI models right away with one account — no API keys or technical setup needed.",
                            "API anahtarı veya teknik kurulum gerekmeden tek hesapla tüm AI modellerini hemen "
                            "kullanın."),
                          ViewFont::system(12), TarnGlassTokens::textSecondary, "textSecondary")
                         .fixedSize(false, true)
                         .identifier("credits.introduction"));
    // Kept across builds for the same reason as the editor: every changed() may lead to a rebuild,
    // and a new block each time would lose its progress.
    if (!authBlock_) authBlock_ = TarnCreditsAuthBlock::make(inputs_.credits, inputs_.accentColor, language, false);
    authBlock_->setLanguage(language);
    column.push_back(authBlock_->body());
  }

  // Placed after both branches, so an error is shown with or without an account. The text may wrap
  // to the width it is offered and then takes its full height, so a long message is not cut.
  if (auto error = snapshot.visibleError()) {
    // The store's message, as plain text.
    column.push_back(fullWidth(HStack({tinted(Symbol("exclamationmark.triangle.fill", ViewFont::system(11)),
                                              TarnGlassTokens::warning, "warning")
                                           .padding(platform::EdgeInsets{1, 0, 0, 0}),
                                       text(*error, ViewFont::system(11.5), TarnGlassTokens::textPrimary, "textPrimary")
                                           .fixedSize(false, true)},
                                      6, VerticalAlignment::top)
                                   .padding(9))
                         .background(RoundedRectangle(8, TarnGlassTokens::danger.withAlpha(0.16)))
                         .identifier("credits.error"));
  }
  return fullWidth(
             TarnGlassCard(16, 14, [&] { return VStack(std::move(column), 12, HorizontalAlignment::leading); }).body())
      .identifier("card.credits");
}

View TarnAIUnifiedSettingsCard::chip(const std::string& label, platform::GraphicsColor tint,
                                     const std::string& token) const {
  // Fill and text share one colour, the fill at 0.14 opacity, so a chip needs only one tint and
  // its token.
  return capsuleLabel(text(label, ViewFont::system(10, 500), tint, token), 6, 2, tint.withAlpha(0.14));
}

View TarnAIUnifiedSettingsCard::quickPickTile(const std::string& title, const std::string& badge,
                                              platform::GraphicsColor badgeTint, const std::string& badgeToken,
                                              const std::string& description, const Row& row,
                                              const std::string& identifier) const {
  const TarnAIConfig config = inputs_.config.value();
  // Goes by the row alone, not by which tile was clicked. Two tiles can lead to the same row: if
  // the catalog lacks both auto ids, the automatic tile falls back to "openai/gpt-5-mini", which
  // is also the first choice of the fast tile, and both then show as selected.
  const bool selected = Selection::isRowSelected(row, config.model);
  // Text, tint and token of the badge all depend on the same flag and have to change together, or
  // the token would name a colour that is not drawn.
  const platform::GraphicsColor tint = selected ? TarnGlassTokens::success : badgeTint;
  const View badgeView = capsuleLabel(text(selected ? "✓ " + t("Selected", "Seçili") : badge, ViewFont::system(10, 600),
                                           tint, selected ? std::string("success") : badgeToken),
                                      6.5, 2, tint.withAlpha(0.15))
                             .identifier(identifier + ".badge");
  // The minimum height keeps tiles with a one-line and a two-line description alike. The spacer
  // without a minimum, between description and model name, takes up the rest and holds the name at
  // the bottom edge.
  FrameSpec tileFrame;
  tileFrame.maxWidth = kInfinity;
  tileFrame.minHeight = 84;
  tileFrame.alignment = Alignment::topLeading();
  const View label =
      VStack(
          {HStack({text(title, ViewFont::system(12.5, 600), TarnGlassTokens::textPrimary, "textPrimary").lineLimit(1),
                   Spacer(4), badgeView},
                  6),
           text(description, ViewFont::system(11), TarnGlassTokens::textSecondary, "textSecondary")
               .lineLimit(2)
               .fixedSize(false, true),
           Spacer(0),
           text(row.displayName, ViewFont::system(10.5, 500), TarnGlassTokens::textMuted, "textMuted")
               .lineLimit(1)
               .identifier(identifier + ".model")},
          5, HorizontalAlignment::leading)
          .padding(11)
          .frame(tileFrame);
  // The click handler keeps its own copy of the row, because the list it came from may be replaced
  // before the click. The user gets the model that the tile showed.
  std::weak_ptr<const TarnAIUnifiedSettingsCard> weak = weak_from_this();
  return Button(surface(label, 11, selected ? inputs_.accentColor.withAlpha(0.16) : TarnGlassTokens::surface1,
                        selected ? inputs_.accentColor.withAlpha(0.8) : TarnGlassTokens::borderSubtle),
                [weak, row] {
                  if (auto self = std::const_pointer_cast<TarnAIUnifiedSettingsCard>(weak.lock()))
                    self->applyModelSelection(row);
                })
      .identifier(identifier);
}

View TarnAIUnifiedSettingsCard::quickPicksCard(const std::vector<Row>& rows) const {
  const TarnAIConfig config = inputs_.config.value();
  // Names the first row that matches the configured model. A model typed by hand that no row has
  // appears as it was typed, so the pill still says what is in use.
  const View pill = capsuleLabel(text(t("Active", "Aktif") + ": " + Selection::activeModelTitle(rows, config.model),
                                      ViewFont::system(11, 600), inputs_.accentColor, "accent")
                                     .lineLimit(1),
                                 9, 4, inputs_.accentColor.withAlpha(0.14), inputs_.accentColor.withAlpha(0.35))
                        // The pill's one line takes its room; the hint beside it wraps instead.
                        .fixedSize(true, false)
                        .identifier("quickPicks.active");
  std::vector<View> tiles;
  // Tiles follow the order of quickPicks. A pick for which no row is found leaves no gap: the
  // later tiles move up, and there may be anything from none to four.
  for (const Selection::QuickPick pick : Selection::quickPicks) {
    const Row* row = Selection::tileRow(rows, pick);
    if (!row) continue;
    switch (pick) {
      case Selection::QuickPick::automatic:
        tiles.push_back(quickPickTile(t("Auto", "Otomatik"), t("Recommended", "Önerilen"), TarnGlassTokens::success,
                                      "success",
                                      t("Picks fast models for simple tasks and strong models for complex ones.",
                                        "Basit işlerde hızlı, zor işlerde güçlü modeli sizin yerinize kendi seçer."),
                                      *row, "quickPick.auto"));
        break;
      case Selection::QuickPick::fast:
        tiles.push_back(quickPickTile(t("Fast & Economical", "Hızlı & Ekonomik"), t("Everyday", "Günlük"),
                                      TarnGlassTokens::accentCyan, "accentCyan",
                                      t("Great for summaries, quick answers, and everyday tasks.",
                                        "Özetleme, hızlı yanıtlar ve günlük kullanım için ideal."),
                                      *row, "quickPick.fast"));
        break;
      case Selection::QuickPick::best:
        tiles.push_back(quickPickTile(t("Most Capable", "En Güçlü"), t("Detailed", "Detaylı"), inputs_.accentColor,
                                      "accent",
                                      t("Best for deep analysis, coding, and complex multi-step work.",
                                        "Detaylı analiz, kodlama ve karmaşık görevler için."),
                                      *row, "quickPick.best"));
        break;
      case Selection::QuickPick::local: {
        // tileRow() prefers an installed model but can return one that is only in the catalog, so
        // badge and description need a wording for each case. Clicking works the same in both.
        const bool installed = row->isInstalledLocally;
        tiles.push_back(quickPickTile(
            t("Free (Local)", "Ücretsiz (Yerel)"),
            installed ? t("Ready on Mac", "Mac'te Hazır") : t("Offline", "Çevrimdışı"), TarnGlassTokens::success,
            "success",
            installed
                ? t("Runs right on your Mac with zero credits.", "Kredi harcamadan doğrudan bilgisayarınızda çalışır.")
                : t("Runs free on your Mac when Ollama is open.",
                    "Ollama kuruluysa kredi harcamadan bilgisayarınızda ücretsiz çalışır."),
            *row, "quickPick.local"));
        break;
      }
    }
  }
  // Two equal columns; a lone last tile keeps its column's width.
  std::vector<View> gridRows;
  // Takes the tiles in pairs: with three, the first pass lays out 0 and 1, the second 2 and an
  // empty view. The empty view asks for full width just as a tile does, which is what halves the
  // row.
  for (std::size_t i = 0; i < tiles.size(); i += 2) {
    View second = i + 1 < tiles.size() ? tiles[i + 1] : fullWidth(View());
    gridRows.push_back(HStack({tiles[i], second}, 8, VerticalAlignment::top).fixedSize(false, true));
  }
  std::vector<View> column{
      HStack({VStack({text(t("2. Quick Model Selection", "2. Hızlı Model Seçimi"), ViewFont::system(13.5, 700),
                           TarnGlassTokens::textPrimary, "textPrimary"),
                      text(t("Not sure which to pick? Auto selects the best model for each task.",
                             "Emin değilseniz Otomatik seçeneği sizin için en uygun modeli seçer."),
                           ViewFont::system(11.5), TarnGlassTokens::textSecondary, "textSecondary")
                          .fixedSize(false, true)},
                     2, HorizontalAlignment::leading),
              Spacer(6), pill},
             8, VerticalAlignment::top)};
  // With no tiles, the grid is left out altogether, so the column does not add its spacing for an
  // empty one.
  if (!gridRows.empty())
    column.push_back(VStack(std::move(gridRows), 8, HorizontalAlignment::leading).identifier("quickPicks.grid"));
  return fullWidth(
             TarnGlassCard(16, 14, [&] { return VStack(std::move(column), 11, HorizontalAlignment::leading); }).body())
      .identifier("card.quickPicks");
}

View TarnAIUnifiedSettingsCard::modelRow(const Row& row, TarnLanguage language) const {
  // The list calls this as it lays rows out, which can be after body() has returned. The
  // configuration is therefore read here and not passed in, and a row built late shows the current
  // selection.
  const bool selected = Selection::isRowSelected(row, inputs_.config.value().model);
  std::vector<View> top{
      text(row.displayName, ViewFont::system(12, 600), TarnGlassTokens::textPrimary, "textPrimary").lineLimit(1)};
  if (row.isManagedAutoRouter) top.push_back(chip(t("Recommended", "Önerilen"), inputs_.accentColor, "accent"));
  if (row.isInstalledLocally)
    top.push_back(chip(t("Ready on Mac", "Mac'te Hazır"), TarnGlassTokens::success, "success"));
  top.push_back(Spacer(4));
  top.push_back(text(row.vendor, ViewFont::system(10.5, 500), TarnGlassTokens::textMuted, "textMuted"));
  if (selected)
    top.push_back(tinted(Symbol("checkmark.circle.fill", ViewFont::system(13)), inputs_.accentColor, "accent"));
  std::vector<View> column{HStack(std::move(top), 6)};
  if (!row.summaryText.empty())
    column.push_back(
        text(row.summaryText, ViewFont::system(11), TarnGlassTokens::textSecondary, "textSecondary").lineLimit(2));
  const Selection::Tint tier = Selection::priceTierTint(row);
  // The price chip is there for every row, memory and capability only when the row has something
  // to say, so the flow layout gets one to three chips and wraps them if they do not fit.
  std::vector<View> chips{chip(Selection::priceTier(row, language), tier.color, tier.token)};
  if (auto memory = Selection::memoryChip(row))
    chips.push_back(chip(memory->text, memory->tint.color, memory->tint.token));
  if (auto capability = Selection::capabilityChip(row, language, inputs_.accentColor))
    chips.push_back(chip(capability->text, capability->tint.color, capability->tint.token));
  column.push_back(TarnFlowLayout(5, 4)(std::move(chips)));
  const View label =
      fullWidth(VStack(std::move(column), 5, HorizontalAlignment::leading).padding(platform::EdgeInsets{8, 10, 8, 10}));
  // Holds the card weakly and copies the row into the handler, as the quick-pick tiles do, so a
  // click after a catalog change still applies the model that was shown.
  std::weak_ptr<const TarnAIUnifiedSettingsCard> weak = weak_from_this();
  return Button(surface(label, 9, selected ? TarnGlassTokens::surface3 : TarnGlassTokens::surface1,
                        selected ? inputs_.accentColor.withAlpha(0.8) : TarnGlassTokens::borderSubtle),
                [weak, row] {
                  if (auto self = std::const_pointer_cast<TarnAIUnifiedSettingsCard>(weak.lock()))
                    self->applyModelSelection(row);
                })
      .identifier("model." + row.id);
}

// Takes the shared pointer and not a plain reference, because the row builder below is kept by the
// list and used after this call; its copy of the pointer keeps the vector alive.
View TarnAIUnifiedSettingsCard::allModelsDisclosure(const std::shared_ptr<const std::vector<Row>>& allRows,
                                                    TarnLanguage language) const {
  const std::vector<Row>& rows = *allRows;
  // Counts the whole merged list. The number in the title does not follow the search or the
  // filter.
  const std::string count = std::to_string(rows.size());
  const std::string title =
      t("Browse & search all models (" + count + " models)", "Tüm modelleri gör ve ara (" + count + " model)");
  return disclosureCard(
      title, uiState_->showAllModels, &TarnAIUnifiedSettingsCard::toggleAllModels,
      [&] {
        std::weak_ptr<const TarnAIUnifiedSettingsCard> weak = weak_from_this();
        // The handlers in this section copy this small function and with it the weak pointer. They
        // must not capture the lambda's locals by reference, since those are gone when the user
        // types or clicks.
        auto self = [weak] { return std::const_pointer_cast<TarnAIUnifiedSettingsCard>(weak.lock()); };
        std::vector<View> search{
            tinted(Symbol("magnifyingglass", ViewFont::system(12)), TarnGlassTokens::textMuted, "textMuted"),
            TextField(
                t("Search models (ChatGPT, Claude, Gemini, free…)", "Model ara (ChatGPT, Claude, Gemini, ücretsiz…)"),
                TextBinding{[self] {
                              // Reads the state at each call and not a text saved at build time,
                              // so the field also follows a change made by the clear button.
                              // Without a card it reads as empty.
                              auto card = self();
                              return card ? card->uiState_->searchQuery : std::string();
                            },
                            [self](const std::string& value) {
                              if (auto card = self()) card->setSearchQuery(value);
                            }})
                .plainTextFieldStyle()
                .font(ViewFont::system(12))
                .foreground(TarnGlassTokens::textPrimary, "textPrimary")
                .identifier("allModels.search")};
        // Shown only while there is something to clear. It goes through setSearchQuery() like
        // typing does, so the list is filtered again.
        if (!uiState_->searchQuery.empty())
          search.push_back(plainButton(tinted(Symbol("xmark.circle.fill", ViewFont::system(12)),
                                              TarnGlassTokens::textMuted, "textMuted"),
                                       [self] {
                                         if (auto card = self()) card->setSearchQuery("");
                                       })
                               .accessibilityLabel(t("Clear search", "Aramayı temizle"))
                               .identifier("allModels.clearSearch"));
        std::vector<View> chips;
        for (const auto category : TarnAIModelFilterCategory::allCases) {
          // The loop variable is a bare enum value; the implicit constructor turns it into a
          // category for the comparison and, once captured, for selectCategory().
          const bool chosen = uiState_->selectedCategory == category;
          const View label =
              chosen ? capsuleLabel(text(TarnAIModelFilterCategory(category).title(language), ViewFont::system(11, 600),
                                         platform::GraphicsColor::rgb(0, 0, 0, 0.9), "black"),
                                    10, 4.5, inputs_.accentColor)
                     : capsuleLabel(text(TarnAIModelFilterCategory(category).title(language), ViewFont::system(11, 500),
                                         TarnGlassTokens::textPrimary, "textPrimary"),
                                    10, 4.5, TarnGlassTokens::surface2, TarnGlassTokens::borderSubtle);
          // The chip shows the translated title, but its identifier comes from the raw value, so
          // lookups by identifier work in any language.
          chips.push_back(plainButton(label, [self, category] {
                            if (auto card = self()) card->selectCategory(category);
                          }).identifier("filter." + std::string(TarnAIModelFilterCategory(category).rawValue())));
        }
        // Only the rows in view are built, as the list lays them out: a catalog has thousands.
        auto shown = std::make_shared<std::vector<std::size_t>>();
        // Collects positions, not copies of rows. If rows 2, 5 and 9 match, shown holds 2, 5, 9
        // and the list's index 1 leads to row 5. The scan covers the whole list at each build
        // while the section is open.
        for (std::size_t i = 0; i < rows.size(); ++i)
          if (rows[i].matches(uiState_->selectedCategory, uiState_->searchQuery)) shown->push_back(i);
        std::weak_ptr<const TarnAIUnifiedSettingsCard> weakCard = weak_from_this();
        // Rows and positions are captured together as shared pointers, so the positions fit the
        // vector they were made from even when a newer merge exists. An index past the end, or a
        // card that is gone, gives an empty view instead of a bad access.
        const auto buildRow = [weakCard, allRows, shown, language](std::size_t index) {
          const auto card = weakCard.lock();
          return card && index < shown->size() ? card->modelRow((*allRows)[(*shown)[index]], language) : View();
        };
        // The list stays between 160 and 260 high and scrolls inside that, so a long catalog does
        // not stretch the card.
        FrameSpec listFrame;
        listFrame.minHeight = 160;
        listFrame.maxHeight = 260;
        listFrame.maxWidth = kInfinity;
        listFrame.alignment = Alignment::topLeading();
        // An empty result gets a sentence without the list's frame and takes only the room it
        // needs. The scroll position object belongs to the card, not to the tree, so each rebuilt
        // list is handed the same one.
        const View list = shown->empty()
                              ? text(t("No models match this filter.", "Bu filtreyle eşleşen model bulunamadı."),
                                     ViewFont::system(11.5), TarnGlassTokens::textMuted, "textMuted")
                                    .padding(platform::EdgeInsets{12, 0, 12, 0})
                                    .identifier("allModels.empty")
                              : Scroll(LazyVStack(shown->size(), buildRow, 6, HorizontalAlignment::leading)
                                           .padding(platform::EdgeInsets{2, 0, 2, 0}),
                                       modelListPosition_)
                                    .frame(listFrame)
                                    .identifier("allModels.list");
        return VStack({fullWidth(HStack(std::move(search), 6))
                           .padding(platform::EdgeInsets{7, 10, 7, 10})
                           .background(RoundedRectangle(9, TarnGlassTokens::surface2))
                           .overlay(RoundedRectangle(9, std::nullopt, TarnGlassTokens::borderSubtle, 1)),
                       TarnFlowLayout(6, 6)(std::move(chips)).identifier("allModels.filters"), list},
                      10, HorizontalAlignment::leading);
      },
      "card.allModels");
}

View TarnAIUnifiedSettingsCard::providerTile(TarnAIProvider provider, const std::string& title,
                                             const std::string& subtitle, const std::string& icon) const {
  // Only the provider counts here, not the address. A model of a local server other than Ollama is
  // stored under openAI, so choosing such a row marks the own-key tile.
  const bool selected = inputs_.config.value().provider == provider;
  const platform::GraphicsColor accent = inputs_.accentColor;
  std::vector<View> header{
      selected ? tinted(Symbol(icon, ViewFont::system(12, 600)), accent, "accent")
               : tinted(Symbol(icon, ViewFont::system(12, 600)), TarnGlassTokens::textSecondary, "textSecondary"),
      Spacer()};
  if (selected) header.push_back(tinted(Symbol("checkmark.circle.fill", ViewFont::system(12)), accent, "accent"));
  const View label = fullWidth(
      VStack({HStack(std::move(header), 6),
              text(title, ViewFont::system(12, 600), TarnGlassTokens::textPrimary, "textPrimary").lineLimit(1),
              text(subtitle, ViewFont::system(10.5), TarnGlassTokens::textSecondary, "textSecondary").lineLimit(1)},
             4, HorizontalAlignment::leading)
          .padding(10));
  std::weak_ptr<const TarnAIUnifiedSettingsCard> weak = weak_from_this();
  return Button(surface(label, 10, selected ? TarnGlassTokens::surface3 : TarnGlassTokens::surface1,
                        selected ? accent.withAlpha(0.85) : TarnGlassTokens::borderSubtle),
                [weak, provider] {
                  if (auto self = std::const_pointer_cast<TarnAIUnifiedSettingsCard>(weak.lock()))
                    self->selectProvider(provider);
                })
      .identifier(std::string("provider.") + std::string(provider.rawValue()));
}

View TarnAIUnifiedSettingsCard::keyBlock() const {
  std::vector<View> labelRow{text(t("API Key (macOS Keychain)", "API Anahtarı (macOS Keychain)"),
                                  ViewFont::system(11.5, 600), TarnGlassTokens::textSecondary, "textSecondary"),
                             Spacer()};
  // The badge goes by what the owner last passed in, not by the outcome of the latest save on this
  // card.
  if (inputs_.hasSavedAPIKey)
    labelRow.push_back(tinted(HStack({Symbol("checkmark.shield.fill", ViewFont::system(11, 500)),
                                      Text(t("Saved securely", "Güvenle kayıtlı")).font(ViewFont::system(11, 500))},
                                     4),
                              TarnGlassTokens::success, "success")
                           .identifier("key.savedBadge"));

  std::weak_ptr<const TarnAIUnifiedSettingsCard> weak = weak_from_this();
  auto self = [weak] { return std::const_pointer_cast<TarnAIUnifiedSettingsCard>(weak.lock()); };
  // The secure field's text is bound, never copied into the tree.
  const std::string placeholder = inputs_.hasSavedAPIKey
                                      ? t("Saved in Keychain — enter a new key to replace…",
                                          "Keychain'de kayıtlı — değiştirmek için yeni anahtar girin…")
                                      : std::string("sk-…");
  std::vector<View> entry{
      fullWidth(tarnGlassInputField(SecureField(placeholder, TextBinding{[self] {
                                                                           auto card = self();
                                                                           return card ? card->uiState_->apiKeyInput
                                                                                       : std::string();
                                                                         },
                                                                         [self](const std::string& value) {
                                                                           // Every edit passes through setAPIKeyInput(), which
                                                                           // wipes the previous text before taking the new one.
                                                                           // Writing to the state directly would skip that.
                                                                           if (auto card = self())
                                                                             card->setAPIKeyInput(value);
                                                                         }}),
                                    9, 10, 7))
          .identifier("key.field"),
      Button(Text(t("Save Key", "Kaydet")), weakly(&TarnAIUnifiedSettingsCard::saveAPIKey),
             TarnPrimaryButtonStyle().style())
          .disabled(platform::UnicodeText::trimmingWhitespaceAndNewlines(uiState_->apiKeyInput).empty())
          .identifier("key.save")};
  // Needs both a key to remove and a callback to remove it; with either missing, the button would
  // have nothing to do.
  if (inputs_.hasSavedAPIKey && inputs_.onClearAPIKey)
    entry.push_back(Button(Text(t("Clear", "Temizle")), weakly(&TarnAIUnifiedSettingsCard::clearAPIKey),
                           TarnGlassButtonStyle(false).style())
                        .identifier("key.clear"));
  std::vector<View> column{HStack(std::move(labelRow)), HStack(std::move(entry), 8)};
  // Typing leaves the message in place. It is replaced by the next save or clear and reset when a
  // provider tile is chosen.
  if (const auto& feedback = uiState_->apiKeyFeedback) {
    column.push_back((feedback->isError
                          ? text(feedback->text, ViewFont::system(11), TarnGlassTokens::danger, "danger")
                          : text(feedback->text, ViewFont::system(11), TarnGlassTokens::success, "success"))
                         .identifier("key.feedback"));
  }
  return VStack(std::move(column), 6, HorizontalAlignment::leading).identifier("key.block");
}

View TarnAIUnifiedSettingsCard::creditsHint() const {
  // Uses the same flag as the header of the account card, so the hint and that header agree on
  // whether the user is connected.
  const bool signedIn = inputs_.credits.store->snapshot().isSignedIn;
  const View symbol =
      signedIn ? tinted(Symbol("checkmark.seal.fill", ViewFont::system(12)), TarnGlassTokens::success, "success")
               : tinted(Symbol("info.circle", ViewFont::system(12)), inputs_.accentColor, "accent");
  return HStack({symbol, text(signedIn ? t("Connected automatically with your Veyra account.",
                                           "Veyra hesabınızla otomatik olarak çalışır.")
                                       : t("Sign in to Veyra above — no separate API key needed.",
                                           "Yukarıdan Veyra hesabınıza giriş yapın — ayrıca API anahtarı gerekmez."),
                              ViewFont::system(11.5), TarnGlassTokens::textSecondary, "textSecondary")},
                6)
      .identifier("key.creditsHint");
}

View TarnAIUnifiedSettingsCard::ownKeyAndProviderDisclosure() const {
  return disclosureCard(
      t("Use my own API key / provider (Optional)", "Kendi API anahtarımı kullanmak istiyorum (İsteğe bağlı)"),
      uiState_->showOwnKeySection, &TarnAIUnifiedSettingsCard::toggleOwnKeySection,
      [&] {
        std::vector<View> description{
            text(t("Choose whether to use Veyra Credits, your own API key, or local Ollama.",
                   "Veyra kredisi yerine kendi API anahtarınızı veya yerel Ollama motorunu seçebilirsiniz."),
                 ViewFont::system(11.5), TarnGlassTokens::textSecondary, "textSecondary"),
            Spacer()};
        if (inputs_.onConnectArventa) {
          // A copy of the owner's callback goes straight into the button. It does not pass through
          // the card, so this click does not call changed() by itself.
          std::function<void()> connect = inputs_.onConnectArventa;
          description.push_back(
              Button(HStack({Symbol("bolt.fill", ViewFont::system(11.5, 600)),
                             Text(t("Connect Arventa", "Arventa Bağla")).font(ViewFont::system(11.5, 600))},
                            5),
                     connect, TarnGlassButtonStyle(false).style())
                  .identifier("key.connectArventa"));
        }
        // On the App Store channel the tile gets a neutral description, and the portal's host name
        // does not appear.
        const bool appStore =
            inputs_.credits.store->snapshot().distributionChannel.value() == TarnDistributionChannel::appStore;
        // The portal's host name is a name, the same in every language.
        const std::string creditsSubtitle =
            appStore ? t("Shared Cloud Wallet", "Ortak Bulut Cüzdanı") : TarnCreditsAccountManager::defaultPortalHost();
        std::vector<View> column{HStack(std::move(description)),
                                 HStack({providerTile(TarnAIProvider::veyraCredits, t("Veyra Credits", "Veyra Kredisi"),
                                                      creditsSubtitle, "sparkles"),
                                         providerTile(TarnAIProvider::openAI, t("Own API Key", "Kendi Anahtarım"),
                                                      t("OpenAI / Compatible", "OpenAI / Uyumlu"), "key.fill"),
                                         providerTile(TarnAIProvider::ollamaLocal, t("Local Ollama", "Yerel Ollama"),
                                                      t("Free · Offline", "Ücretsiz · Çevrimdışı"), "desktopcomputer")},
                                        8)
                                     .identifier("key.tiles")};
        // Each provider gets only what it needs: the key block for an own key, a sign-in hint for
        // the gateway, and nothing for Ollama, which works locally without a key. A new provider
        // needs its case here.
        switch (inputs_.config.value().provider.value()) {
          case TarnAIProvider::openAI:
            column.push_back(subtleDivider());
            column.push_back(keyBlock());
            break;
          case TarnAIProvider::veyraCredits:
            column.push_back(creditsHint());
            break;
          case TarnAIProvider::ollamaLocal:
            break;
        }
        return VStack(std::move(column), 11, HorizontalAlignment::leading);
      },
      "card.ownKey");
}

View TarnAIUnifiedSettingsCard::advancedSettingsDisclosure(const std::vector<Row>& rows, TarnLanguage) const {
  return disclosureCard(
      t("Advanced settings (Catalog sync & manual endpoint)", "Gelişmiş ayarlar (Katalog güncelleme ve özel uç nokta)"),
      uiState_->showAdvancedSettings, &TarnAIUnifiedSettingsCard::toggleAdvancedSettings,
      [&] {
        // Summary, spinner and disabled state come from this one snapshot and so agree with each
        // other, while the model count comes from the rows the other cards use.
        const TarnModelCatalogSnapshot catalog = inputs_.catalogStore->snapshot();
        // With catalog version "7", 120 merged rows and 3 discovered models this reads "7 · 120
        // models · 3 local installed".
        const std::string summary =
            catalog.document.catalogVersion + " · " + std::to_string(rows.size()) + " " + t("models", "model") + " · " +
            std::to_string(catalog.discoveredLocalModels.size()) + " " + t("local installed", "yerel yüklü");
        // The spinner takes only the place of the symbol, and the words stay. The button is
        // disabled by the same flag, so a second update cannot be started from here during a sync.
        const View updateLabel =
            HStack({catalog.isSyncing ? busyIndicator(IndicatorSize::mini)
                                      : Symbol("arrow.triangle.2.circlepath", ViewFont::system(11.5, 500)),
                    Text(t("Update Model List", "Model Listesini Güncelle"))},
                   5);
        std::weak_ptr<const TarnAIUnifiedSettingsCard> weak = weak_from_this();
        auto self = [weak] { return std::const_pointer_cast<TarnAIUnifiedSettingsCard>(weak.lock()); };
        const TarnAIConfig config = inputs_.config.value();
        // Builds a text field from a pair: how to read its value from a configuration, and which
        // action writes it. Passing the action as a member pointer makes each edit go through the
        // setter with its checks and its report.
        auto field = [&](const std::string& placeholder, std::function<std::string(const TarnAIConfig&)> read,
                         void (TarnAIUnifiedSettingsCard::*write)(const std::string&), const std::string& id) {
          // The binding outlives this lambda and takes copies of self, read and write. It reads
          // the current configuration at each call, so choosing a model elsewhere on the card
          // shows up in the field.
          TextBinding binding{[self, read] {
                                auto card = self();
                                return card ? read(card->inputs_.config.value()) : std::string();
                              },
                              [self, write](const std::string& value) {
                                if (auto card = self()) ((*card).*write)(value);
                              }};
          return fullWidth(TextField(placeholder, std::move(binding))
                               .plainTextFieldStyle()
                               .font(ViewFont::system(12, 400, ViewFont::Design::monospaced))
                               .foreground(TarnGlassTokens::textPrimary, "textPrimary")
                               .padding(platform::EdgeInsets{6, 9, 6, 9}))
              .background(RoundedRectangle(8, TarnGlassTokens::surface2))
              .overlay(RoundedRectangle(8, std::nullopt, TarnGlassTokens::borderSubtle, 1))
              .identifier(id);
        };
        auto labelled = [&](const std::string& label, const View& input) {
          // The label column is 72 wide; a longer label ("Model Kimliği") shrinks a little to stay on its line.
          return HStack({text(label, ViewFont::system(11.5, 500), TarnGlassTokens::textSecondary, "textSecondary")
                             .lineLimit(1)
                             .minimumScaleFactor(0.8)
                             .frame(fixedWidth(72, Alignment::leading())),
                         input},
                        10);
        };
        // The provider's defaults serve as placeholders: an empty field shows the built-in address
        // or model as a hint, without writing it to the configuration.
        std::vector<View> overrides{
            text(t("Manual Endpoint & Model Override", "Manuel Uç Nokta & Model Ayarı"), ViewFont::system(11, 600),
                 TarnGlassTokens::textSecondary, "textSecondary"),
            labelled(t("Endpoint", "Uç Nokta"),
                     field(
                         config.provider.defaultEndpoint(), [](const TarnAIConfig& c) { return c.endpointURL; },
                         &TarnAIUnifiedSettingsCard::setEndpoint, "advanced.endpoint")),
            labelled(t("Model ID", "Model Kimliği"),
                     field(
                         std::string(config.provider.defaultModel()), [](const TarnAIConfig& c) { return c.model; },
                         &TarnAIUnifiedSettingsCard::setModel, "advanced.model"))};
        // The chat client refuses to send an own key where it would travel unprotected; say so before a chat fails.
        if (config.provider == TarnAIProvider::openAI && !config.endpointURL.empty() &&
            !Selection::mayCarryOwnKey(config.endpointURL)) {
          // Plain http to another host brings this up; https, plain http to a loopback host and an
          // empty field do not. It only informs: setEndpoint() has already stored the address, and
          // the user can go on typing.
          overrides.push_back(
              HStack({tinted(Symbol("exclamationmark.triangle.fill", ViewFont::system(11)), TarnGlassTokens::warning,
                             "warning"),
                      text(t("This address is neither HTTPS nor on this computer: your API key is not sent to it.",
                             "Bu adres HTTPS değil ve bu bilgisayarda da değil: API anahtarınız buraya "
                             "gönderilmez."),
                           ViewFont::system(11), TarnGlassTokens::warning, "warning")
                          .fixedSize(false, true)},
                     6, VerticalAlignment::top)
                  .identifier("advanced.insecureEndpoint"));
        }
        return VStack({HStack({text(summary, ViewFont::system(11), TarnGlassTokens::textSecondary, "textSecondary")
                                   .identifier("advanced.summary"),
                               Spacer(),
                               Button(updateLabel, weakly(&TarnAIUnifiedSettingsCard::updateModelList),
                                      TarnGlassButtonStyle(false).style())
                                   .disabled(catalog.isSyncing)
                                   .identifier("advanced.update")},
                              8),
                       subtleDivider(), VStack(std::move(overrides), 8, HorizontalAlignment::leading)},
                      10, HorizontalAlignment::leading);
      },
      "card.advanced");
}

View TarnAIUnifiedSettingsCard::topUpSheetContent() const {
  // The owner's factory runs once per opening, and the function it returns is kept and called for
  // each later build, so the sheet's state is not started over. Accent colour and language are
  // those at the time of opening.
  if (!sheetBody_ && inputs_.topUpSheet) {
    TarnCreditTopUpSheetRequest request;
    request.creditsStore = inputs_.credits.store;
    request.accentColor = inputs_.accentColor;
    (void)uiState_->languageRevision().value();
    request.language = viewLanguage();
    // Captures the store and not the card, so the sheet can close itself even if the card is gone.
    // Clearing the flag is enough, as the sheet's condition in body() reads it.
    request.onClose = [store = inputs_.credits.store] { store->setShowAppleCreditTopUpSheet(false); };
    sheetBody_ = inputs_.topUpSheet(request);
  }
  // Without a factory from the owner there is nothing to show, and an empty view takes the sheet's
  // place.
  return sheetBody_ ? sheetBody_() : View();
}

View TarnAIUnifiedSettingsCard::body() const {
  (void)uiState_->languageRevision().value();
  const TarnLanguage language = viewLanguage();
  // The sheet can also be closed through the store, as its own onClose does, without passing the
  // setter below. Dropping the body here covers that way, so the next opening asks the factory
  // again.
  if (!inputs_.credits.store->snapshot().showAppleCreditTopUpSheet) sheetBody_ = nullptr;
  // Taken once for the whole build, so tiles, list and counts show the same rows; the local
  // pointer keeps them alive even if the cache is reset during the build.
  const std::shared_ptr<const std::vector<Row>> shared = sharedRows();
  const std::vector<Row>& allRows = *shared;
  std::weak_ptr<const TarnAIUnifiedSettingsCard> weak = weak_from_this();
  auto self = [weak] { return std::const_pointer_cast<TarnAIUnifiedSettingsCard>(weak.lock()); };
  // The order is part of the wording: the first two titles are numbered 1 and 2, and the hint in
  // the own-key section tells the user to sign in "above".
  return VStack({creditsAndBudgetCard(language), quickPicksCard(allRows), allModelsDisclosure(shared, language),
                 ownKeyAndProviderDisclosure(), advancedSettingsDisclosure(allRows, language)},
                12, HorizontalAlignment::leading)
      .sheet(
          [self] {
            // The flag is read from the store each time and has no copy in the card, so the sheet
            // follows whichever side opens or closes it.
            auto card = self();
            return card && card->inputs_.credits.store->snapshot().showAppleCreditTopUpSheet;
          },
          [self](bool shown) {
            auto card = self();
            if (!card) return;
            // The body goes before the flag is written, because the store may tell its observers
            // from within that call, and a build started there should not find the closed sheet's
            // body.
            if (!shown) card->sheetBody_ = nullptr;
            card->inputs_.credits.store->setShowAppleCreditTopUpSheet(shown);
          },
          [self] {
            auto card = self();
            return card ? card->topUpSheetContent() : View();
          })
      .onAppear([self] {
        // Ties the refresh to being on screen: appearing starts it, disappearing cancels it, and a
        // return starts a new one that refreshes the account only if it is stale by then.
        if (auto card = self()) card->appear();
      })
      .onDisappear([self] {
        if (auto card = self()) card->disappear();
      })
      .identifier("aiCard");
}

}  // namespace tarn
