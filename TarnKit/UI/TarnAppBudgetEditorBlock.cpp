/*
 * Turns two text fields into cap requests to the store, and draws the editor from the store's
 * snapshot combined with a small local state. Opening, typing and validation act on the local
 * state at once; saving and clearing start a task that waits for the store, and only a true result
 * reaches the callback that writes the success notice. The controls built by the body lead back to
 * these same actions. The block must be owned by a shared pointer before its body is built,
 * because the callbacks are derived from that ownership.
 */
#include "TarnKit/UI/TarnAppBudgetEditorBlock.h"

#include <limits>
#include <utility>

#include "Platform/Concurrency/MainTask.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassInputField.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnPrimaryButtonStyle.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnCreditsUIFormatter.h"
#include "TarnKit/UI/TarnCreditsViewParts.h"

namespace tarn {

using namespace platform::ui;
using namespace TarnCreditsViewParts;

namespace {

// Takes its arguments by value because the coroutine goes on after the call that started it has
// returned, when a reference to a caller's local would dangle. The store is held strongly so that
// it lives through the wait.
asio::awaitable<void> saveCapsTask(std::weak_ptr<TarnAppBudgetEditorBlock> weak,
                                   std::shared_ptr<TarnCreditsAccountPort> store, std::optional<double> daily,
                                   std::optional<double> monthly, std::function<void(TarnAppBudgetEditorBlock&)> done) {
  const bool saved = co_await store->saveAppBudget(std::nullopt, daily, monthly, std::nullopt);
  // Locks only after the wait, so a slow request does not keep a discarded editor alive; the lock
  // then holds the block until the callback returns.
  if (auto block = weak.lock(); block && saved) done(*block);
}

asio::awaitable<void> clearCapsTask(std::weak_ptr<TarnAppBudgetEditorBlock> weak,
                                    std::shared_ptr<TarnCreditsAccountPort> store,
                                    std::function<void(TarnAppBudgetEditorBlock&)> done) {
  const bool cleared = co_await store->deleteAppBudget(std::nullopt);
  // A refused deletion skips the callback, and since that callback is what empties the fields, the
  // typed text survives.
  if (auto block = weak.lock(); block && cleared) done(*block);
}

}  // namespace

std::shared_ptr<TarnAppBudgetEditorBlock> TarnAppBudgetEditorBlock::make(std::shared_ptr<TarnCreditsAccountPort> store,
                                                                         TarnLanguage language) {
  // The constructor is private and std::make_shared could not reach it, hence the plain new.
  return std::shared_ptr<TarnAppBudgetEditorBlock>(new TarnAppBudgetEditorBlock(std::move(store), language));
}

TarnAppBudgetEditorBlock::TarnAppBudgetEditorBlock(std::shared_ptr<TarnCreditsAccountPort> store, TarnLanguage language)
    : store_(std::move(store)), language_(language) {}

std::string TarnAppBudgetEditorBlock::t(std::string_view en, std::string_view tr) const {
  return tarnText(en, tr, language_);
}

bool TarnAppBudgetEditorBlock::showsClearButton() const {
  // Looks at the stored budget, not at the fields, so typing a number does not bring the button
  // up. A daily cap of 0 without a monthly one gives false; a daily cap of 0 with a monthly cap of
  // 50 gives true.
  const auto budget = store_->snapshot().currentAppBudget;
  if (!budget) return false;
  return (budget->dailyLimitCredits && *budget->dailyLimitCredits > 0) ||
         (budget->monthlyLimitCredits && *budget->monthlyLimitCredits > 0);
}

void TarnAppBudgetEditorBlock::toggle() {
  // Tests the flag before it flips, so this branch runs on opening only. Text typed but not saved
  // before closing is therefore replaced by the stored caps at the next opening.
  if (!state_.isExpanded) {
    state_.hydrate(store_->snapshot().currentAppBudget);
    state_.savedNotice.reset();
  }
  state_.isExpanded = !state_.isExpanded;
}

void TarnAppBudgetEditorBlock::saveCaps() {
  // Both messages go before anything is checked, so an old notice cannot pass for the result of
  // this attempt. If the store then refuses the save, the message line stays empty.
  state_.validationError.reset();
  state_.savedNotice.reset();
  const auto daily = TarnCreditsUIFormatter::parseLimitInput(state_.dailyLimitText);
  const auto monthly = TarnCreditsUIFormatter::parseLimitInput(state_.monthlyLimitText);
  // Saving is all or nothing: a valid daily cap next to an invalid monthly one sends neither, and
  // the text stays in both fields for correction.
  if (!daily.valid || !monthly.valid) {
    state_.validationError = t("Enter valid non-negative numbers (or leave blank for unlimited).",
                               "Geçerli, negatif olmayan sayılar girin (limitsiz için boş bırakın).");
    return;
  }
  platform::MainTask::spawn(
      saveCapsTask(weak_from_this(), store_, daily.value, monthly.value, [](TarnAppBudgetEditorBlock& block) {
        // Resolved when the save completes, so a language set during the wait applies. The notice
        // is kept as finished text and does not follow a later language change.
        block.state_.savedNotice = block.t("App limits updated.", "Uygulama limitleri güncellendi.");
      }));
}

void TarnAppBudgetEditorBlock::clearCaps() {
  // Nothing is reset before the request, unlike in saveCaps: the fields and any earlier message
  // stay as they are during the wait and change only once the deletion is confirmed.
  platform::MainTask::spawn(clearCapsTask(weak_from_this(), store_, [](TarnAppBudgetEditorBlock& block) {
    block.state_.dailyLimitText.clear();
    block.state_.monthlyLimitText.clear();
    block.state_.validationError.reset();
    block.state_.savedNotice = block.t("Caps removed.", "Limitler kaldırıldı.");
  }));
}

View TarnAppBudgetEditorBlock::body() const {
  const auto snapshot = store_->snapshot();
  // Building the body is const, but its controls have to change the block, so the const is cast
  // away here. The built views keep these callbacks, and a strong pointer in them would keep the
  // block alive as long as the views.
  const std::weak_ptr<TarnAppBudgetEditorBlock> weak =
      std::const_pointer_cast<TarnAppBudgetEditorBlock>(shared_from_this());
  // Wraps a member function as a control's callback; pressing a control of a view that has
  // outlived the block does nothing.
  auto run = [weak](void (TarnAppBudgetEditorBlock::*action)()) {
    return [weak, action] {
      if (auto block = weak.lock()) ((*block).*action)();
    };
  };
  std::vector<View> children{
      plainButton(
          HStack(
              {tinted(Symbol(state_.isExpanded ? "chevron.down" : "chevron.right", ViewFont::system(10, 600)),
                      TarnGlassTokens::textSecondary, "textSecondary"),
               tinted(Text(t("App Spending Caps", "Uygulama Harcama Limitleri")).font(ViewFont::system(11.5, 600)),
                      TarnGlassTokens::textPrimary, "textPrimary"),
               Spacer(),
               tinted(
                   Text(state_.isExpanded ? t("Hide", "Gizle") : t("Edit", "Düzenle")).font(ViewFont::system(11, 500)),
                   TarnGlassTokens::textSecondary, "textSecondary")},
              6),
          run(&TarnAppBudgetEditorBlock::toggle))
          .identifier("editor.toggle")};

  if (state_.isExpanded) {
    // Builds one labelled field from a state member to read and a setter to write, so both caps
    // share one layout. This lambda may capture by reference because it is called only within this
    // body call; the binding inside it lives longer and so captures by value.
    const auto field = [&](std::string label, std::string TarnBudgetEditorUIState::*text,
                           void (TarnAppBudgetEditorBlock::*set)(const std::string&), const char* id) {
      TextBinding binding{[weak, text] {
                            auto block = weak.lock();
                            return block ? (block->state_.*text) : std::string();
                          },
                          [weak, set](const std::string& value) {
                            if (auto block = weak.lock()) ((*block).*set)(value);
                          }};
      return VStack(
          {tinted(Text(std::move(label)).font(ViewFont::system(10.5, 500)), TarnGlassTokens::textSecondary,
                  "textSecondary"),
           tarnGlassInputField(TextField(t("Unlimited", "Limitsiz"), std::move(binding)).lineLimit(1), 8, 8, 5)
               .identifier(id)},
          3, HorizontalAlignment::leading);
    };
    std::vector<View> panel{
        HStack({field(t("Daily Cap (cr)", "Günlük Limit (kr)"), &TarnBudgetEditorUIState::dailyLimitText,
                      &TarnAppBudgetEditorBlock::setDailyLimitText, "editor.daily"),
                field(t("Monthly Cap (cr)", "Aylık Limit (kr)"), &TarnBudgetEditorUIState::monthlyLimitText,
                      &TarnAppBudgetEditorBlock::setMonthlyLimitText, "editor.monthly")},
               8)};
    // The error and the notice share one place and one identifier, and the error wins if both are
    // set.
    if (state_.validationError) {
      panel.push_back(
          tinted(Text(*state_.validationError).font(ViewFont::system(11)), TarnGlassTokens::danger, "danger")
              .identifier("editor.message"));
    } else if (state_.savedNotice) {
      panel.push_back(tinted(Text(*state_.savedNotice).font(ViewFont::system(11)), TarnGlassTokens::success, "success")
                          .identifier("editor.message"));
    }
    std::vector<View> saveLabel;
    // The busy flag belongs to the store and not to this block, so it disables both buttons for
    // whatever budget save the store reports.
    if (snapshot.isSavingBudget) saveLabel.push_back(busyIndicator(IndicatorSize::mini));
    saveLabel.push_back(Text(t("Save Caps", "Limitleri Kaydet")));
    std::vector<View> buttons{Button(HStack(std::move(saveLabel), 5), run(&TarnAppBudgetEditorBlock::saveCaps),
                                     TarnPrimaryButtonStyle().style())
                                  .disabled(snapshot.isSavingBudget)
                                  .identifier("editor.save")};
    if (showsClearButton()) {
      buttons.push_back(Button(Text(t("Clear", "Kaldır")), run(&TarnAppBudgetEditorBlock::clearCaps),
                               TarnGlassButtonStyle(false).style())
                            .disabled(snapshot.isSavingBudget)
                            .identifier("editor.clear"));
    }
    panel.push_back(HStack(std::move(buttons), 8));
    children.push_back(VStack(std::move(panel), 8, HorizontalAlignment::leading)
                           .padding(10)
                           .flexibleFrame(std::nullopt, std::nullopt, std::numeric_limits<double>::infinity(),
                                          std::nullopt, std::nullopt, std::nullopt, Alignment::leading())
                           .background(RoundedRectangle(10, TarnGlassTokens::surface1))
                           .overlay(RoundedRectangle(10, std::nullopt, TarnGlassTokens::borderSubtle, 1))
                           .identifier("editor.panel"));
  }
  return VStack(std::move(children), 8, HorizontalAlignment::leading);
}

}  // namespace tarn
