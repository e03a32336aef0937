/*
 * Builds the wallet panel from a snapshot of the store: a header, then either the signed-in or the
 * signed-out sections, then the store's error if there is one. Button actions go to the store, and
 * their results come back through later snapshots rather than being kept here. The sign-in block
 * and the budget editor are created once in the constructor and live as long as the panel, so each
 * build hands them the language before asking for their bodies. Whether the top-up sheet is open
 * is kept in the store; the panel caches only the sheet's content and drops it when the sheet
 * closes.
 */
#include "TarnKit/UI/TarnCreditsWalletPopover.h"

#include <limits>
#include <utility>

#include "TarnKit/Design/TarnFlowLayout.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnPrimaryButtonStyle.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnAppBudgetSummaryBlock.h"
#include "TarnKit/UI/TarnCreditsUIFormatter.h"
#include "TarnKit/UI/TarnCreditsViewParts.h"

namespace tarn {

using namespace platform::ui;
using namespace TarnCreditsViewParts;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The panel's own dark ground, whatever is behind it.
constexpr platform::GraphicsColor kPanelColor = platform::GraphicsColor::rgb(18 / 255.0, 21 / 255.0, 40 / 255.0, 0.97);

// These coroutines are free functions that take the store by value, so each frame holds its own
// reference and depends neither on the panel nor on a lambda's captures while suspended.
asio::awaitable<void> refreshTask(std::shared_ptr<TarnCreditsAccountPort> store) { co_await store->refresh(); }
asio::awaitable<void> signOutTask(std::shared_ptr<TarnCreditsAccountPort> store) { co_await store->signOut(); }
asio::awaitable<void> refreshIfStaleTask(std::shared_ptr<TarnCreditsAccountPort> store, double maxAge) {
  co_await store->refreshIfStale(maxAge);
}

// An unbounded maximum width lets the view fill the row, with its content at the leading edge.
View fullWidth(const View& view) {
  return view.flexibleFrame(std::nullopt, std::nullopt, kInfinity, std::nullopt, std::nullopt, std::nullopt,
                            Alignment::leading());
}

// Sets a width but no height, so that the panel can grow with its sections.
FrameSpec panelFrame() {
  FrameSpec spec;
  spec.width = TarnCreditsWalletPopover::width;
  spec.alignment = Alignment::topLeading();
  return spec;
}

View subtleDivider() { return Divider().foreground(TarnGlassTokens::borderSubtle, "borderSubtle"); }

}  // namespace

std::shared_ptr<TarnCreditsWalletPopover> TarnCreditsWalletPopover::make(
    TarnCreditsViewServices services, platform::GraphicsColor accentColor, std::optional<TarnLanguage> language,
    TarnCreditTopUpSheetRequest::Factory topUpSheet) {
  std::shared_ptr<TarnCreditsWalletPopover> popover(
      new TarnCreditsWalletPopover(std::move(services), accentColor, language, std::move(topUpSheet)));
  // Registered after construction because the weak pointer needs the shared owner; it also keeps
  // the store's callback from prolonging the panel's life.
  std::weak_ptr<TarnCreditsWalletPopover> weak = popover;
  popover->observation_ = popover->services_.store->observe([weak] {
    if (auto self = weak.lock()) ++self->storeChanges_;
  });
  return popover;
}

TarnCreditsWalletPopover::TarnCreditsWalletPopover(TarnCreditsViewServices services,
                                                   platform::GraphicsColor accentColor,
                                                   std::optional<TarnLanguage> language,
                                                   TarnCreditTopUpSheetRequest::Factory topUpSheet)
    : services_(std::move(services)),
      accentColor_(accentColor),
      languageOverride_(language),
      topUpSheet_(std::move(topUpSheet)),
      uiState_(std::make_unique<TarnCreditsWalletPopoverUIState>()) {
  // Both blocks start with a concrete language even if the panel has no override. They are given
  // the services or the store, not the panel itself, since no shared_ptr owns it yet inside the
  // constructor.
  const TarnLanguage resolved = viewLanguage();
  authBlock_ = TarnCreditsAuthBlock::make(services_, accentColor_, resolved, true);
  editor_ = TarnAppBudgetEditorBlock::make(services_.store, resolved);
}

TarnCreditsWalletPopover::~TarnCreditsWalletPopover() { appearTask_.cancel(); }

TarnLanguage TarnCreditsWalletPopover::viewLanguage() const {
  return TarnLanguageAwareUIState::resolvedLanguage(languageOverride_);
}

std::string TarnCreditsWalletPopover::t(std::string_view en, std::string_view tr) const {
  return tarnText(en, tr, viewLanguage());
}

std::string TarnCreditsWalletPopover::balanceText(const TarnCreditAccountProfile& profile) const {
  return TarnCreditsUIFormatter::walletBalanceText(profile.availableMicros, profile.creditUnitMicros, viewLanguage());
}

std::string TarnCreditsWalletPopover::dollarText(const TarnCreditAccountProfile& profile) {
  // The unit of a credit plays no part here, as micros are read as millionths of a dollar. 1250000
  // micros give "≈ $1.25", while with a unit of 10000 the same amount is 125 credits in
  // balanceText().
  return TarnCreditsUIFormatter::dollarEstimateText(static_cast<double>(profile.availableMicros));
}

std::optional<std::string> TarnCreditsWalletPopover::heldText(const TarnCreditAccountProfile& profile) const {
  // No text rather than a zero, so signedIn() can leave the view out. 500000 held micros with a
  // unit of 10000 give "· Held: 50" in English.
  if (profile.heldMicros < 1) return std::nullopt;
  return "· " + t("Held", "Bloke") + ": " +
         TarnCreditsUIFormatter::formatCredits(
             TarnCreditsUIFormatter::walletCredits(profile.heldMicros, profile.creditUnitMicros), viewLanguage());
}

// The handles of the refresh and sign-out tasks are not stored, so disappear() and the destructor,
// which cancel only appearTask_, do not reach them.
void TarnCreditsWalletPopover::refresh() { platform::MainTask::spawn(refreshTask(services_.store)); }
void TarnCreditsWalletPopover::topUp() { services_.store->openTopUpPage(viewLanguage()); }
void TarnCreditsWalletPopover::openPortal() { services_.store->openBudgetsPage(viewLanguage()); }
void TarnCreditsWalletPopover::signOut() { platform::MainTask::spawn(signOutTask(services_.store)); }

void TarnCreditsWalletPopover::appear() {
  // Replaces the check left from an earlier appearance, so that appearTask_ tracks the only one
  // still wanted.
  appearTask_.cancel();
  appearTask_ = platform::MainTask::spawn(refreshIfStaleTask(services_.store, staleAfterSeconds));
}

void TarnCreditsWalletPopover::disappear() { appearTask_.cancel(); }

View TarnCreditsWalletPopover::topUpSheetContent() const {
  // The factory runs once per showing, and later builds call the body it returned, so the sheet
  // keeps its state. Without a factory the sheet is an empty view.
  if (!sheetBody_ && topUpSheet_) {
    // The closing action captures the store instead of the panel, so the sheet can still close
    // itself after the panel is gone.
    TarnCreditTopUpSheetRequest request{services_.store, accentColor_, viewLanguage(),
                                        [store = services_.store] { store->setShowAppleCreditTopUpSheet(false); }};
    sheetBody_ = topUpSheet_(request);
  }
  return sheetBody_ ? sheetBody_() : View();
}

View TarnCreditsWalletPopover::signedIn(const TarnCreditsAccountSnapshot& snapshot) const {
  // Requires a snapshot with a profile; body() calls this only after hasAccount() is true.
  const TarnCreditAccountProfile& profile = *snapshot.profile;
  const TarnLanguage language = viewLanguage();
  const std::weak_ptr<TarnCreditsWalletPopover> weak =
      std::const_pointer_cast<TarnCreditsWalletPopover>(shared_from_this());
  // Turns a member function into a button callback that holds the panel weakly, so a click that
  // arrives after the panel is gone does nothing.
  auto run = [weak](void (TarnCreditsWalletPopover::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  std::vector<View> sections;

  ViewFont balanceFont = ViewFont::system(22, 700, ViewFont::Design::rounded);
  balanceFont.monospacedDigits = true;
  ViewFont dollarFont = ViewFont::system(11.5);
  dollarFont.monospacedDigits = true;
  ViewFont heldFont = ViewFont::system(10.5);
  heldFont.monospacedDigits = true;
  std::vector<View> second;
  if (profile.email && !profile.email->empty()) {
    second.push_back(tinted(Text(*profile.email).font(ViewFont::system(11.5)).lineLimit(1),
                            TarnGlassTokens::textSecondary, "textSecondary")
                         .identifier("wallet.email"));
  }
  if (auto held = heldText(profile))
    second.push_back(
        tinted(Text(*held).font(heldFont), TarnGlassTokens::textMuted, "textMuted").identifier("wallet.held"));
  std::vector<View> card{
      HStack({tinted(Text(balanceText(profile)).font(balanceFont), TarnGlassTokens::textPrimary, "textPrimary")
                  .identifier("wallet.balance"),
              tinted(Text(dollarText(profile)).font(dollarFont), TarnGlassTokens::textSecondary, "textSecondary")
                  .identifier("wallet.dollars"),
              Spacer()},
             8, VerticalAlignment::bottom)};
  // With neither an email nor held credits the row is left out, which avoids the card's spacing
  // around an empty line.
  if (!second.empty()) card.push_back(HStack(std::move(second), 6));
  sections.push_back(fullWidth(VStack(std::move(card), 4, HorizontalAlignment::leading).padding(10))
                         .background(RoundedRectangle(10, TarnGlassTokens::surface1))
                         .overlay(RoundedRectangle(10, std::nullopt, TarnGlassTokens::borderSubtle, 1))
                         .identifier("wallet.card"));

  sections.push_back(
      TarnAppBudgetSummaryBlock(snapshot.currentAppName, snapshot.currentAppBudget, snapshot.budgetWarnings, language)
          .body());
  sections.push_back(subtleDivider());
  // The editor outlives a single build, so it must get the current language before its body is
  // built; the summary block above is made anew and takes the language directly.
  editor_->setLanguage(language);
  sections.push_back(editor_->body());
  sections.push_back(subtleDivider());

  // The channel changes the wording of the top-up button and whether the portal button exists. The
  // top-up action is the same topUp() call in both cases.
  const bool appStore = snapshot.distributionChannel.value() == TarnDistributionChannel::appStore;
  const auto glass = TarnGlassButtonStyle(false).style();
  std::vector<View> actions{Button(Text(appStore ? t("Add Credits", "Kredi Yükle") : t("Top Up ↗", "Kredi Yükle ↗")),
                                   run(&TarnCreditsWalletPopover::topUp), TarnPrimaryButtonStyle().style())
                                .identifier("wallet.topUp")};
  if (!appStore) {
    actions.push_back(
        Button(Text(t("Manage in Portal ↗", "Portalda Yönet ↗")), run(&TarnCreditsWalletPopover::openPortal), glass)
            .identifier("wallet.portal"));
  }
  // Disabled during a refresh so that a second click cannot start another one; the header's button
  // follows the same flag.
  actions.push_back(Button(Text(t("Refresh", "Yenile")), run(&TarnCreditsWalletPopover::refresh), glass)
                        .disabled(snapshot.isRefreshing)
                        .identifier("wallet.refresh"));
  actions.push_back(Button(Text(t("Sign Out", "Çıkış")), run(&TarnCreditsWalletPopover::signOut), glass)
                        .identifier("wallet.signOut"));
  sections.push_back(TarnFlowLayout(7, 7)(std::move(actions)));

  // The same block serves signedOut(), so its state carries over when the panel switches between
  // the two.
  authBlock_->setLanguage(language);
  sections.push_back(authBlock_->body());
  return VStack(std::move(sections), 12, HorizontalAlignment::leading);
}

View TarnCreditsWalletPopover::signedOut(const TarnCreditsAccountSnapshot& snapshot) const {
  const std::weak_ptr<TarnCreditsWalletPopover> weak =
      std::const_pointer_cast<TarnCreditsWalletPopover>(shared_from_this());
  // The same weak wrapper as in signedIn(), here for the top-up and portal buttons.
  auto run = [weak](void (TarnCreditsWalletPopover::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  std::vector<View> sections{
      tinted(Text(t("Connect your Veyra account once to share AI credits and per-app spending limits across all "
                    "your devices.",
                    "Tek seferde Veyra hesabınızı bağlayarak tüm cihazlarınızda ortak AI kredisi ve uygulama bazlı "
                    "harcama limiti kullanın."))
                 .font(ViewFont::system(11.5)),
             TarnGlassTokens::textSecondary, "textSecondary")
          .identifier("wallet.explanation")};
  authBlock_->setLanguage(viewLanguage());
  sections.push_back(authBlock_->body());
  // In the App Store channel a signed-out user gets only the explanation and the sign-in block,
  // with neither a top-up button nor a portal link.
  if (snapshot.distributionChannel.value() != TarnDistributionChannel::appStore) {
    const auto glass = TarnGlassButtonStyle(false).style();
    sections.push_back(subtleDivider());
    sections.push_back(TarnFlowLayout(7, 7)(
        {Button(Text(t("Top Up ↗", "Kredi Yükle ↗")), run(&TarnCreditsWalletPopover::topUp), glass)
             .identifier("wallet.topUp"),
         Button(Text(t("Manage in Portal ↗", "Portalda Yönet ↗")), run(&TarnCreditsWalletPopover::openPortal), glass)
             .identifier("wallet.portal")}));
  }
  return VStack(std::move(sections), 12, HorizontalAlignment::leading);
}

View TarnCreditsWalletPopover::body() const {
  (void)uiState_->languageRevision().value();
  const auto snapshot = services_.store->snapshot();
  // Covers a sheet closed through the store, such as by the request's own closing action. The next
  // showing then asks the factory again, with the language of that moment.
  if (!snapshot.showAppleCreditTopUpSheet) sheetBody_ = nullptr;
  const std::weak_ptr<TarnCreditsWalletPopover> weak =
      std::const_pointer_cast<TarnCreditsWalletPopover>(shared_from_this());

  const TokenColor health = healthColor(snapshot.healthStatus);
  // The spinner takes the icon's place inside the button, which is disabled for as long as the
  // refresh runs.
  const View refreshIcon = snapshot.isRefreshing ? busyIndicator(IndicatorSize::mini)
                                                 : tinted(Symbol("arrow.clockwise", ViewFont::system(12, 600)),
                                                          TarnGlassTokens::textSecondary, "textSecondary");
  std::vector<View> sections{
      HStack({circle(health.color).frame(8, 8).foreground(health.color, health.token).identifier("wallet.dot"),
              tinted(Text(t("Veyra Credits", "Veyra Kredisi")).font(ViewFont::system(13.5, 700)),
                     TarnGlassTokens::textPrimary, "textPrimary"),
              Spacer(),
              plainButton(refreshIcon,
                          [weak] {
                            if (auto self = weak.lock()) self->refresh();
                          })
                  .help(t("Refresh", "Yenile"))
                  .accessibilityLabel(t("Refresh", "Yenile"))
                  .disabled(snapshot.isRefreshing)
                  .identifier("wallet.headerRefresh")},
             8)};
  sections.push_back(snapshot.hasAccount() ? signedIn(snapshot) : signedOut(snapshot));
  // Added after either set of sections, so an error shows whether or not an account is connected.
  if (auto error = snapshot.visibleError()) {
    // The store's message, as plain text.
    sections.push_back(
        fullWidth(HStack({tinted(Symbol("exclamationmark.triangle.fill", ViewFont::system(11)),
                                 TarnGlassTokens::warning, "warning")
                              .padding(platform::EdgeInsets{1, 0, 0, 0}),
                          tinted(Text(*error).font(ViewFont::system(11)), TarnGlassTokens::textPrimary, "textPrimary")},
                         6, VerticalAlignment::top)
                      .padding(8))
            .background(RoundedRectangle(8, TarnGlassTokens::danger.withAlpha(0.16)))
            .identifier("wallet.error"));
  }
  // The light scheme is turned off because the panel's ground is always dark, whatever the
  // interface around it uses.
  return VStack(std::move(sections), 12, HorizontalAlignment::leading)
      .padding(14)
      .frame(panelFrame())
      .background(RoundedRectangle(0, kPanelColor))
      .lightColorScheme(false)
      .sheet(
          [weak] {
            // Takes a fresh snapshot at each call; the one captured by a build would go stale once
            // the store opens or closes the sheet.
            auto self = weak.lock();
            return self && self->services_.store->snapshot().showAppleCreditTopUpSheet;
          },
          [weak](bool shown) {
            auto self = weak.lock();
            if (!self) return;
            // The cached content goes before the store is told, so anything that reacts to the
            // store's change no longer finds the old sheet.
            if (!shown) self->sheetBody_ = nullptr;
            self->services_.store->setShowAppleCreditTopUpSheet(shown);
          },
          [weak] {
            auto self = weak.lock();
            return self ? self->topUpSheetContent() : View();
          })
      .onAppear([weak] {
        if (auto self = weak.lock()) self->appear();
      })
      .onDisappear([weak] {
        if (auto self = weak.lock()) self->disappear();
      })
      .identifier("wallet.panel");
}

}  // namespace tarn
