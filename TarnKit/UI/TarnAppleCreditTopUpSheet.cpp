/*
 * Builds the top-up sheet's view tree from a fresh model and turns button presses into calls on
 * the billing and wallet ports. create() makes the sheet and subscribes it to both stores; a store
 * change or a new language then goes through changed(), which raises the revision and tells the
 * host to ask for body() again. Buttons hold the sheet weakly, so a view tree that outlives it
 * does nothing when pressed. Awaited billing work runs in spawned tasks that own the billing port,
 * and the sheet keeps a handle to the appearance task alone.
 */
#include "TarnKit/UI/TarnAppleCreditTopUpSheet.h"

#include <utility>
#include <vector>

#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnPrimaryButtonStyle.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnCreditsUIFormatter.h"
#include "TarnKit/UI/TarnDesktopURLOpener.h"
#include "TarnKit/UI/TarnSettingsSymbol.h"

namespace tarn {

using platform::GraphicsColor;
using platform::ui::HorizontalAlignment;
using platform::ui::View;
using platform::ui::ViewFont;
namespace tokens = TarnGlassTokens;

namespace {

constexpr double kMiniProgress = 10;
constexpr double kSmallProgress = 16;

View tinted(View view, GraphicsColor color, const char* token) { return view.foreground(color, token); }

// Monospaced digits keep an amount from shifting sideways when its figures change.
ViewFont digits(double size, int weight, ViewFont::Design design = ViewFont::Design::sans) {
  ViewFont font = ViewFont::system(size, weight, design);
  font.monospacedDigits = true;
  return font;
}

View miniProgress(const char* id) {
  return platform::ui::Progress(std::nullopt).frame(kMiniProgress, kMiniProgress).identifier(id);
}

// The stores' operations, held by the task rather than by the sheet.
asio::awaitable<void> loadOnAppearance(std::shared_ptr<TarnPurchasesPort> billing) {
  // Start comes before the load. This runs on every appearance, so the port has to accept repeated
  // start calls.
  billing->startIfNeeded(true);
  co_await billing->loadProducts();
}
// The parameters are taken by value on purpose: they live in the coroutine frame across the
// suspension, whereas a reference to a sheet member would dangle once the sheet is gone.
asio::awaitable<void> reconcile(std::shared_ptr<TarnPurchasesPort> billing, TarnLanguage language) {
  co_await billing->reconcilePendingCreditReceipts(language);
}
asio::awaitable<void> buy(std::shared_ptr<TarnPurchasesPort> billing, TarnAppleCreditPack pack, TarnLanguage language) {
  co_await billing->purchaseCreditPack(std::move(pack), language);
}
asio::awaitable<void> restore(std::shared_ptr<TarnPurchasesPort> billing, TarnLanguage language) {
  co_await billing->restorePurchases(language);
}

}  // namespace

// Subscribes after construction because the callbacks need a weak pointer, and none exists until a
// shared_ptr owns the sheet. Holding it weakly keeps the stores from extending the sheet's life.
// Both ports must be non-null, as they are used right here.
std::shared_ptr<TarnAppleCreditTopUpSheet> TarnAppleCreditTopUpSheet::create(
    std::shared_ptr<TarnPurchasesPort> billingStore, std::shared_ptr<TarnCreditsAccountPort> creditsStore,
    platform::GraphicsColor accentColor, TarnLanguage language, std::function<void()> onClose, Options options) {
  auto sheet = std::make_shared<TarnAppleCreditTopUpSheet>(
      std::move(billingStore), std::move(creditsStore), accentColor, language, std::move(onClose), std::move(options));
  std::weak_ptr<TarnAppleCreditTopUpSheet> weak = sheet;
  sheet->billingObservation_ = sheet->billing_->observe([weak] {
    if (auto self = weak.lock()) self->changed();
  });
  sheet->creditsObservation_ = sheet->credits_->observe([weak] {
    if (auto self = weak.lock()) self->changed();
  });
  return sheet;
}

// With default options, the constructor fills in the locale and the link opener.
std::shared_ptr<TarnAppleCreditTopUpSheet> TarnAppleCreditTopUpSheet::create(
    std::shared_ptr<TarnPurchasesPort> billingStore, std::shared_ptr<TarnCreditsAccountPort> creditsStore,
    platform::GraphicsColor accentColor, TarnLanguage language, std::function<void()> onClose) {
  return create(std::move(billingStore), std::move(creditsStore), accentColor, language, std::move(onClose), Options());
}

// Does not subscribe to the stores: a sheet built without create() would never report their
// changes.
TarnAppleCreditTopUpSheet::TarnAppleCreditTopUpSheet(std::shared_ptr<TarnPurchasesPort> billingStore,
                                                     std::shared_ptr<TarnCreditsAccountPort> creditsStore,
                                                     platform::GraphicsColor accentColor, TarnLanguage language,
                                                     std::function<void()> onClose, Options options)
    : billing_(std::move(billingStore)),
      credits_(std::move(creditsStore)),
      accent_(accentColor),
      language_(language),
      onClose_(std::move(onClose)),
      options_(std::move(options)) {
  // Fills the gaps once, so model() and the link actions can use both values without a check. The
  // locale is therefore fixed for the life of the sheet.
  if (options_.packLocale.empty()) options_.packLocale = TarnCreditsUIFormatter::currentFormattingLocale();
  if (!options_.urlOpener) options_.urlOpener = TarnDesktopURLOpener::shared();
}

// Stops the product load only. Purchase, retry and restore tasks have no handle here, so closing
// the sheet does not cancel them.
TarnAppleCreditTopUpSheet::~TarnAppleCreditTopUpSheet() { appearance_.cancel(); }

// Takes both snapshots at the time of the call and caches nothing, so two calls may differ if a
// store changed in between.
TarnAppleCreditTopUpModel TarnAppleCreditTopUpSheet::model() const {
  return TarnAppleCreditTopUpModel::make(billing_->snapshot(), credits_->snapshot(), language_, options_.packLocale);
}

// Setting the same language again causes no rebuild. Tasks already started keep the language they
// were given.
void TarnAppleCreditTopUpSheet::setLanguage(TarnLanguage language) {
  if (language == language_) return;
  language_ = language;
  changed();
}

// The revision rises before the callback, so a host that reads it there sees the new number. The
// callback runs from a local copy, because it may call setOnChange() and replace the stored
// function while it is still running.
void TarnAppleCreditTopUpSheet::changed() {
  ++revision_;
  if (onChange_) {
    auto onChange = onChange_;
    onChange();
  }
}

// Being const, it gets a weak pointer to a const sheet; the cast back is valid because create()
// makes the object non-const. The locked pointer also holds the sheet until the action returns,
// which matters for close(), where the host may drop its own reference. Without a shared_ptr owner
// the weak pointer is empty and the button does nothing.
std::function<void()> TarnAppleCreditTopUpSheet::weakly(void (TarnAppleCreditTopUpSheet::*action)()) const {
  return [weak = weak_from_this(), action] {
    if (auto self = std::const_pointer_cast<TarnAppleCreditTopUpSheet>(weak.lock())) ((*self).*action)();
  };
}

// MARK: Actions.

void TarnAppleCreditTopUpSheet::appear() {
  // Cancels the earlier task first, so two appearances without a disappearance between them do not
  // leave two loads wanted at once.
  appearance_.cancel();
  appearance_ = platform::MainTask::spawn(loadOnAppearance(billing_));
}

void TarnAppleCreditTopUpSheet::disappear() { appearance_.cancel(); }

// Only asks the host to close; the sheet does not remove itself, and without a callback nothing
// happens.
void TarnAppleCreditTopUpSheet::close() {
  if (onClose_) onClose_();
}

// A plain call with no task around it, unlike the billing actions; the result shows up through the
// wallet observation.
void TarnAppleCreditTopUpSheet::signIn() { credits_->startOneClickSignIn(); }

// The task handle is dropped, so disappear() cannot cancel a delivery under way.
void TarnAppleCreditTopUpSheet::retryDelivery() { platform::MainTask::spawn(reconcile(billing_, language_)); }

// The pack reference need only last for this call, since buy() copies it into its own frame.
void TarnAppleCreditTopUpSheet::purchase(const TarnAppleCreditPack& pack) {
  platform::MainTask::spawn(buy(billing_, pack, language_));
}

void TarnAppleCreditTopUpSheet::restorePurchases() { platform::MainTask::spawn(restore(billing_, language_)); }

void TarnAppleCreditTopUpSheet::openPrivacyPolicy() { options_.urlOpener->open(options_.privacyPolicyURL); }

void TarnAppleCreditTopUpSheet::openTermsOfUse() { options_.urlOpener->open(options_.termsOfUseURL); }

// MARK: Presentation.

View TarnAppleCreditTopUpSheet::header(const TarnAppleCreditTopUpModel& model) const {
  using namespace platform::ui;
  // The spacer pushes the close button to the trailing edge. That button shows just a symbol, so
  // it needs a spoken label in the sheet's language.
  return HStack(
      {
          tarnSettingsSymbol("sparkles.rectangle.stack.fill", ViewFont::system(18, 600), accent_, "accent"),
          VStack({tinted(Text(model.title).font(ViewFont::system(15, 700)), tokens::textPrimary, "textPrimary"),
                  tinted(Text(model.subtitle).font(ViewFont::system(11)), tokens::textSecondary, "textSecondary")},
                 2, HorizontalAlignment::leading),
          Spacer(),
          Button(tarnSettingsSymbol("xmark.circle.fill", ViewFont::system(18), tokens::textSecondary, "textSecondary"),
                 weakly(&TarnAppleCreditTopUpSheet::close))
              .accessibilityLabel(tarnText("Close", "Kapat", language_))
              .identifier("topup.close"),
      },
      10);
}

View TarnAppleCreditTopUpSheet::account(const TarnAppleCreditTopUpModel& model) const {
  using namespace platform::ui;
  if (model.balance) {
    const auto& card = *model.balance;
    std::vector<View> row = {
        VStack({tinted(Text(card.label).font(ViewFont::system(10.5, 500)), tokens::textSecondary, "textSecondary"),
                tinted(Text(card.balanceText).font(digits(18, 700, ViewFont::Design::rounded)), tokens::textPrimary,
                       "textPrimary")},
               2, HorizontalAlignment::leading),
        Spacer(),
    };
    // Added after the spacer, so the address sits at the trailing edge; without one the balance
    // stands alone.
    if (card.email) {
      row.push_back(tinted(Text(*card.email).font(ViewFont::system(11)), tokens::textSecondary, "textSecondary"));
    }
    return HStack(std::move(row))
        .padding(11)
        .background(RoundedRectangle(10, tokens::surface1, tokens::borderSubtle, 1))
        .identifier("topup.balance");
  }
  // Read without a check: the model fills exactly one of balance and signIn, so a missing balance
  // means the prompt is there. Any change to make() must keep that rule.
  const auto& prompt = *model.signIn;
  return HStack(
             {tarnSettingsSymbol("person.crop.circle.badge.exclamationmark", ViewFont::system(13), tokens::warning,
                                 "warning"),
              tinted(Text(prompt.message).font(ViewFont::system(11.5)), tokens::textPrimary, "textPrimary"), Spacer(),
              Button(Text(prompt.buttonTitle), weakly(&TarnAppleCreditTopUpSheet::signIn),
                     TarnPrimaryButtonStyle().style())
                  .disabled(!prompt.buttonEnabled)
                  .identifier("topup.signIn")},
             10)
      .padding(10)
      .background(RoundedRectangle(10, tokens::warning.withAlpha(0.14), tokens::warning.withAlpha(0.35), 1))
      .identifier("topup.signInPrompt");
}

View TarnAppleCreditTopUpSheet::pendingNotice(const TarnAppleCreditTopUpModel::PendingNotice& notice) const {
  using namespace platform::ui;
  // The spinner takes the place of the title while retrying, which is why the button below sets
  // its accessibility label from retryTitle.
  const View label = notice.isRetrying ? miniProgress("topup.retry.progress") : Text(notice.retryTitle);
  return HStack({tarnSettingsSymbol("arrow.triangle.2.circlepath.circle.fill", ViewFont::system(13), accent_, "accent"),
                 tinted(Text(notice.message).font(ViewFont::system(11.5, 500)), tokens::textPrimary, "textPrimary"),
                 Spacer(),
                 Button(label, weakly(&TarnAppleCreditTopUpSheet::retryDelivery), TarnGlassButtonStyle(false).style())
                     .disabled(notice.isRetrying)
                     .accessibilityLabel(notice.retryTitle)
                     .identifier("topup.retry")},
                10)
      .padding(10)
      .background(RoundedRectangle(10, accent_.withAlpha(0.14)))
      .identifier("topup.pending");
}

View TarnAppleCreditTopUpSheet::banner(const TarnAppleCreditTopUpModel::Banner& banner) const {
  using namespace platform::ui;
  View indicator;
  // There is no default case: a new enumerator needs its own branch here, or the indicator stays a
  // default-constructed view.
  switch (banner.indicator) {
    case TarnAppleCreditTopUpModel::BannerIndicator::progress:
      indicator = tinted(Progress(std::nullopt).frame(kSmallProgress, kSmallProgress), accent_, "accent")
                      .identifier("topup.banner.progress");
      break;
    case TarnAppleCreditTopUpModel::BannerIndicator::success:
      indicator = tarnSettingsSymbol("checkmark.seal.fill", ViewFont::system(13), tokens::success, "success");
      break;
    case TarnAppleCreditTopUpModel::BannerIndicator::warning:
      indicator = tarnSettingsSymbol("exclamationmark.triangle.fill", ViewFont::system(13), tokens::warning, "warning");
      break;
  }
  std::vector<View> lines = {
      tinted(Text(banner.headline).font(ViewFont::system(11.5, 600)), tokens::textPrimary, "textPrimary")};
  // Two lines at most, so a long message cannot stretch the sheet.
  if (banner.detail) {
    lines.push_back(
        tinted(Text(*banner.detail).font(ViewFont::system(10.5)), tokens::textSecondary, "textSecondary").lineLimit(2));
  }
  return HStack({indicator, VStack(std::move(lines), 2, HorizontalAlignment::leading), Spacer()}, 8)
      .padding(10)
      .background(RoundedRectangle(10, tokens::surface2))
      .identifier("topup.banner");
}

View TarnAppleCreditTopUpSheet::packRow(const TarnAppleCreditTopUpModel::PackRow& row) const {
  using namespace platform::ui;
  std::vector<View> headline = {
      tinted(Text(row.creditsText).font(digits(13.5, 700)), tokens::textPrimary, "textPrimary")};
  // The badge doubles as the highlight mark: the same optional selects the accent border further
  // down.
  if (row.badge) {
    headline.push_back(tinted(Text(*row.badge).font(ViewFont::system(9.5, 700)), GraphicsColor::rgb(1, 1, 1), "white")
                           .padding(platform::EdgeInsets{2, 6, 2, 6})
                           .background(Capsule(accent_)));
  }
  std::vector<View> price;
  // Here the spinner joins the price instead of replacing it, so the amount stays visible during
  // the purchase.
  if (row.isPurchasing) price.push_back(miniProgress("topup.pack.progress"));
  price.push_back(Text(row.priceText).font(digits(12.5, 600)));
  // Does by hand what weakly() does, because purchase() takes an argument. The pack is copied into
  // the action, since the row belongs to a model that is gone once body() returns.
  std::weak_ptr<const TarnAppleCreditTopUpSheet> weak = weak_from_this();
  auto buyAction = [weak, pack = row.pack] {
    if (auto self = std::const_pointer_cast<TarnAppleCreditTopUpSheet>(weak.lock())) self->purchase(pack);
  };
  const GraphicsColor border = row.isHighlighted() ? accent_.withAlpha(0.45) : tokens::borderSubtle;
  // Identifiers are built from the product id, so they are distinct only while no two packs share
  // one. A product "a" gives "topup.pack.a" for the row and "topup.pack.buy.a" for its button.
  return HStack({VStack({HStack(std::move(headline), 6),
                         tinted(Text(row.title).font(ViewFont::system(11)), tokens::textSecondary, "textSecondary")},
                        2, HorizontalAlignment::leading),
                 Spacer(),
                 Button(HStack(std::move(price), 6)
                            .flexibleFrame(74, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
                        std::move(buyAction), TarnPrimaryButtonStyle().style())
                     .disabled(!row.buttonEnabled)
                     .accessibilityLabel(row.priceText)
                     .identifier("topup.pack.buy." + row.pack.productId)},
                12)
      .padding(platform::EdgeInsets{10, 12, 10, 12})
      .background(RoundedRectangle(11, tokens::surface1, border, 1))
      .identifier("topup.pack." + row.pack.productId);
}

View TarnAppleCreditTopUpSheet::footer(const TarnAppleCreditTopUpModel& model) const {
  using namespace platform::ui;
  std::vector<View> label;
  if (model.isRestoring) label.push_back(miniProgress("topup.restore.progress"));
  label.push_back(Text(model.restoreTitle).font(ViewFont::system(11, 500)));
  // Captures by reference, which holds because it is called only within footer(). The buttons it
  // makes are announced as links.
  const auto link = [&](const std::string& title, void (TarnAppleCreditTopUpSheet::*action)(), const char* id) {
    return Button(tinted(Text(title).font(ViewFont::system(11)), tokens::textSecondary, "textSecondary"),
                  weakly(action))
        .accessibility("link", title)
        .identifier(id);
  };
  // Two separate conditions disable restore: one already running, which a second press would
  // otherwise start again, and a model that does not allow it.
  return HStack({Button(HStack(std::move(label), 5), weakly(&TarnAppleCreditTopUpSheet::restorePurchases),
                        TarnGlassButtonStyle(false).style())
                     .disabled(model.isRestoring || !model.restoreEnabled)
                     .accessibilityLabel(model.restoreTitle)
                     .identifier("topup.restore"),
                 Spacer(), link(model.privacyTitle, &TarnAppleCreditTopUpSheet::openPrivacyPolicy, "topup.privacy"),
                 link(model.termsTitle, &TarnAppleCreditTopUpSheet::openTermsOfUse, "topup.terms")},
                12);
}

View TarnAppleCreditTopUpSheet::body() const {
  using namespace platform::ui;
  // One model feeds the whole tree, so the parts cannot show different store states.
  const TarnAppleCreditTopUpModel m = model();
  std::vector<View> column = {header(m), account(m)};
  if (m.pending) column.push_back(pendingNotice(*m.pending));
  if (m.banner) column.push_back(banner(*m.banner));
  std::vector<View> rows;
  for (const auto& row : m.packs) rows.push_back(packRow(row));
  // Added even when there are no packs, so the "topup.packs" container is present either way.
  column.push_back(VStack(std::move(rows), 8).identifier("topup.packs"));
  column.push_back(Divider().foreground(tokens::borderSubtle, "borderSubtle"));
  column.push_back(footer(m));
  // Only the width is set; the height follows the column.
  FrameSpec fixedWidth;
  fixedWidth.width = width;
  ShapeStyle ground;
  ground.fill = background;
  // The order of modifiers matters: padding lies inside the fixed width, leaving 460 - 2 × 18 =
  // 424 for the content, and the ground comes after the frame so that it covers the full 460.
  return VStack(std::move(column), 14, HorizontalAlignment::leading)
      .padding(18)
      .frame(fixedWidth)
      .background(Shape(ground))
      .lightColorScheme(false)
      .onAppear(weakly(&TarnAppleCreditTopUpSheet::appear))
      .onDisappear(weakly(&TarnAppleCreditTopUpSheet::disappear))
      .identifier("topup.sheet");
}

}  // namespace tarn
