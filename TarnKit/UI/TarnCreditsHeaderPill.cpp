/*
 * Builds the pill's view tree from a snapshot of the wallet store and the open flag of its
 * popover. body() takes one snapshot and hands it to the label, tooltip, border and warning
 * helpers, so a single build never mixes two store states. Clicks and the platform's presentation
 * callback both end in setPopoverPresented(), whose flag the popover then reads back; the panel is
 * made when its content is first asked for. Appearing starts a stale check on the store and
 * disappearing cancels it. Instances must come from make(), because the callbacks need a weak
 * pointer to a shared object.
 */
#include "TarnKit/UI/TarnCreditsHeaderPill.h"

#include <utility>

#include "TarnKit/Cloud/TarnCreditsDeployment.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnCreditsUIFormatter.h"
#include "TarnKit/UI/TarnCreditsViewParts.h"

namespace tarn {

using namespace platform::ui;
using namespace TarnCreditsViewParts;

namespace {

// The store is taken by value so that the coroutine frame owns a reference across the co_await,
// even if the pill is destroyed meanwhile.
asio::awaitable<void> refreshIfStaleTask(std::shared_ptr<TarnCreditsAccountPort> store, double maxAge) {
  co_await store->refreshIfStale(maxAge);
}

}  // namespace

std::shared_ptr<TarnCreditsHeaderPill> TarnCreditsHeaderPill::make(TarnCreditsViewServices services,
                                                                   platform::GraphicsColor accentColor,
                                                                   std::optional<TarnLanguage> language,
                                                                   TarnCreditTopUpSheetRequest::Factory topUpSheet) {
  // Uses plain new because the constructor is private, which std::make_shared could not reach.
  std::shared_ptr<TarnCreditsHeaderPill> pill(
      new TarnCreditsHeaderPill(std::move(services), accentColor, language, std::move(topUpSheet)));
  // The observer is registered only now, since a weak pointer needs an owning shared_ptr first. A
  // strong capture would let a callback held for the pill's own observation keep the pill alive.
  std::weak_ptr<TarnCreditsHeaderPill> weak = pill;
  pill->observation_ = pill->services_.store->observe([weak] {
    if (auto self = weak.lock()) ++self->storeChanges_;
  });
  return pill;
}

TarnCreditsHeaderPill::TarnCreditsHeaderPill(TarnCreditsViewServices services, platform::GraphicsColor accentColor,
                                             std::optional<TarnLanguage> language,
                                             TarnCreditTopUpSheetRequest::Factory topUpSheet)
    : services_(std::move(services)),
      accentColor_(accentColor),
      languageOverride_(language),
      topUpSheet_(std::move(topUpSheet)),
      uiState_(std::make_unique<TarnCreditsHeaderPillUIState>()) {}

// Covers a pill that is destroyed without a disappear() call first.
TarnCreditsHeaderPill::~TarnCreditsHeaderPill() { appearTask_.cancel(); }

TarnLanguage TarnCreditsHeaderPill::viewLanguage() const {
  return TarnLanguageAwareUIState::resolvedLanguage(languageOverride_);
}

std::string TarnCreditsHeaderPill::t(std::string_view en, std::string_view tr) const {
  return tarnText(en, tr, viewLanguage());
}

std::string TarnCreditsHeaderPill::pillLabel(const TarnCreditsAccountSnapshot& snapshot) const {
  // This test must stay ahead of the balance text, which dereferences profile. With 1250000000
  // micros available and a unit of 1000000 the label is "1,250 cr" in English.
  if (!snapshot.hasAccount()) return t("Credits", "Kredi");
  return TarnCreditsUIFormatter::walletBalanceText(snapshot.profile->availableMicros,
                                                   snapshot.profile->creditUnitMicros, viewLanguage());
}

std::string TarnCreditsHeaderPill::tooltipText(const TarnCreditsAccountSnapshot& snapshot) const {
  const std::string& host = TarnCreditsDeployment::defaultPortalHost();
  if (!snapshot.hasAccount())
    return t("Connect your " + host + " shared credits wallet", host + " ortak kredi cüzdanınızı bağlayın");
  const TarnCreditAccountProfile& profile = *snapshot.profile;
  // Reads like "1,250 cr · name@host — message": an absent or empty email gives way to the portal
  // host, and only the first budget warning is added.
  std::string text = pillLabel(snapshot) + " · " + (profile.email && !profile.email->empty() ? *profile.email : host);
  if (!snapshot.budgetWarnings.empty()) text += " — " + snapshot.budgetWarnings.front().message;
  return text;
}

bool TarnCreditsHeaderPill::showsWarning(const TarnCreditsAccountSnapshot& snapshot) {
  // Being signed out outranks the other signals, so a warning or critical health status shows no
  // sign then.
  if (!snapshot.isSignedIn) return false;
  // A signed-in snapshot is not assumed to have a profile, hence the test before lowBalance is
  // read.
  if (snapshot.profile && snapshot.profile->lowBalance) return true;
  if (!snapshot.budgetWarnings.empty()) return true;
  return snapshot.healthStatus == TarnCreditsHealthStatus::warning ||
         snapshot.healthStatus == TarnCreditsHealthStatus::critical;
}

platform::GraphicsColor TarnCreditsHeaderPill::borderColor(TarnCreditsHealthStatus health) {
  // Disconnected and healthy share the subtle border; the dot's colour from healthColor() is what
  // separates them.
  switch (health) {
    case TarnCreditsHealthStatus::warning:
      return TarnGlassTokens::warning.withAlpha(0.55);
    case TarnCreditsHealthStatus::critical:
      return TarnGlassTokens::danger.withAlpha(0.65);
    case TarnCreditsHealthStatus::disconnected:
    case TarnCreditsHealthStatus::healthy:
      break;
  }
  return TarnGlassTokens::borderSubtle;
}

void TarnCreditsHeaderPill::togglePopover() { setPopoverPresented(!uiState_->isPopoverPresented); }

void TarnCreditsHeaderPill::setPopoverPresented(bool presented) {
  uiState_->isPopoverPresented = presented;
  // Each opening shows a fresh panel in the language of the moment; closing drops it.
  if (!presented) popover_.reset();
}

void TarnCreditsHeaderPill::appear() {
  // Cancelling first means that repeated appearances leave one tracked task, the latest. The store
  // decides whether data younger than 300 seconds needs a request.
  appearTask_.cancel();
  appearTask_ = platform::MainTask::spawn(refreshIfStaleTask(services_.store, staleAfterSeconds));
}

void TarnCreditsHeaderPill::disappear() { appearTask_.cancel(); }

View TarnCreditsHeaderPill::body() const {
  (void)uiState_->languageRevision().value();
  const auto snapshot = services_.store->snapshot();
  // body() is const, so shared_from_this() yields a pointer to const; the cast lets the callbacks
  // call the non-const actions. It throws std::bad_weak_ptr if no shared_ptr owns the pill.
  const std::weak_ptr<TarnCreditsHeaderPill> weak = std::const_pointer_cast<TarnCreditsHeaderPill>(shared_from_this());
  const TokenColor dot = healthColor(snapshot.healthStatus);

  ViewFont labelFont = ViewFont::system(11.5, 600, ViewFont::Design::rounded);
  // Digits of equal width keep the capsule from changing size when, say, 111 becomes 888.
  labelFont.monospacedDigits = true;
  std::vector<View> row{
      circle(dot.color).frame(7, 7).foreground(dot.color, dot.token).identifier("pill.dot"),
      tinted(Text(pillLabel(snapshot)).font(labelFont).lineLimit(1), TarnGlassTokens::textPrimary, "textPrimary")
          .identifier("pill.label")};
  if (showsWarning(snapshot)) {
    // Danger is kept for critical health. A low balance or a budget warning under a healthy status
    // still gets the warning colour.
    const bool critical = snapshot.healthStatus == TarnCreditsHealthStatus::critical;
    row.push_back(tinted(Symbol("exclamationmark.triangle.fill", ViewFont::system(10, 600)),
                         critical ? TarnGlassTokens::danger : TarnGlassTokens::warning, critical ? "danger" : "warning")
                      .identifier("pill.warning"));
  }
  const platform::GraphicsColor border = borderColor(snapshot.healthStatus);
  // The token names repeat the cases of borderColor(), so the two must be changed together or the
  // reported name will not match the drawn colour.
  const char* borderToken = snapshot.healthStatus == TarnCreditsHealthStatus::warning    ? "warning"
                            : snapshot.healthStatus == TarnCreditsHealthStatus::critical ? "danger"
                                                                                         : "borderSubtle";
  const View capsule =
      HStack(std::move(row), 5)
          .padding(platform::EdgeInsets{4.5, 9, 4.5, 9})
          .background(Capsule(TarnGlassTokens::surface2))
          .overlay(Capsule(std::nullopt, border, 1).foreground(border, borderToken).identifier("pill.border"))
          .contentShape(capsuleShape());
  return Button(capsule,
                [weak] {
                  if (auto self = weak.lock()) self->togglePopover();
                })
      .fixedSize(true, false)
      .help(tooltipText(snapshot))
      .popover(
          [weak] {
            auto self = weak.lock();
            return self && self->uiState_->isPopoverPresented;
          },
          [weak](bool presented) {
            if (auto self = weak.lock()) self->setPopoverPresented(presented);
          },
          Presentation::Edge::bottom,
          [weak] {
            auto self = weak.lock();
            if (!self) return View();
            // The panel is cached in popover_, so rebuilding the pill while the popover is open
            // reuses the same panel and its state.
            TarnCreditsHeaderPill& pill = *self;
            // The popover always gets a concrete language: the override, else the current one now.
            if (!pill.popover_)
              pill.popover_ = TarnCreditsWalletPopover::make(pill.services_, pill.accentColor_, pill.viewLanguage(),
                                                             pill.topUpSheet_);
            return pill.popover_->body();
          })
      .onAppear([weak] {
        if (auto self = weak.lock()) self->appear();
      })
      .onDisappear([weak] {
        if (auto self = weak.lock()) self->disappear();
      })
      .identifier("pill");
}

}  // namespace tarn
