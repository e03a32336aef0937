/*
 * Checks the app budget views from plain values up to laid-out trees: the spend row, the progress
 * bar, the summary block and the cap editor. The editor tests follow a call all the way: it is
 * queued, drainMainQueue lets it reach the recording store, the test completes the recorded call
 * itself, and a second drain lets the editor react. A laid-out tree is a snapshot, so a test lays
 * the body out again to see a change.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnAppBudgetEditorBlock.h"
#include "TarnKit/UI/TarnAppBudgetSummaryBlock.h"
#include "TarnKit/UI/TarnBudgetSpendRow.h"
#include "TarnKit/UI/TarnCompactProgressBar.h"
#include "tests/TarnKit/UI/CreditsViewTesting.h"

namespace tarn {
namespace {

using namespace platform::ui;
using test::CreditsOp;
using test::drainMainQueue;
using Tint = TarnBudgetSpendRow::Tint;

class TarnAppBudgetBlocksTests : public test::CreditsViewTest {
 protected:
  // An empty limit stands for no cap. The nearLimit and exceeded flags keep their defaults until a
  // test sets them.
  static TarnAppBudgetStatus budget(std::optional<double> daily, std::optional<double> monthly, double spentToday = 0,
                                    double spentMonth = 0) {
    TarnAppBudgetStatus b;
    b.app = "Strevio";
    b.dailyLimitCredits = daily;
    b.monthlyLimitCredits = monthly;
    b.spentTodayCredits = spentToday;
    b.spentMonthCredits = spentMonth;
    return b;
  }
  static TarnBudgetWarning warning(std::string severity, std::string message) {
    return {"budget", std::move(severity), std::nullopt, std::move(message)};
  }
};

// Each case runs through make, which uses a reported ratio if there is one and otherwise divides
// spent by limit: 12.5 / 50 gives 0.25 and so 25%. The tint follows that ratio: 0.5 is still
// success, 0.82 is warning and 1.0 is danger.
TEST_F(TarnAppBudgetBlocksTests, SpendRowValues) {
  struct Case {
    double spent;
    std::optional<double> limit, ratio;
    bool exceeded;
    bool hasCap;
    std::optional<int64_t> percent;
    Tint tint;
    std::string text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The odd inputs fix the limits of the percent. A ratio of 25 would be 2500% and stops at 999,
  // 0.125 is 12.5% and rounds up to 13, and a negative ratio passes through as -50. The value
  // -1e300 does not fit int64_t, and converting it directly would be undefined behaviour, so the
  // smallest integer is expected; NaN counts as 0. A cap of zero or less is treated as no cap.
  const std::vector<Case> cases = {
      {12.5, 50, std::nullopt, false, true, 25, Tint::success, "12.5 / 50 cr (25%)"},
      {41, 50, std::nullopt, false, true, 82, Tint::warning, "41 / 50 cr (82%)"},
      {50, 50, std::nullopt, false, true, 100, Tint::danger, "50 / 50 cr (100%)"},
      {10, 50, 0.9, false, true, 90, Tint::warning, "10 / 50 cr (90%)"},  // the reported ratio wins
      {10, 0, std::nullopt, false, false, std::nullopt, Tint::success, "10 cr · No cap"},
      {10, -5, std::nullopt, false, false, std::nullopt, Tint::success, "10 cr · No cap"},
      {3, std::nullopt, std::nullopt, false, false, std::nullopt, Tint::success, "3 cr · No cap"},
      {10, 50, 25, false, true, 999, Tint::danger, "10 / 50 cr (999%)"},
      {10, 80, 0.125, false, true, 13, Tint::success, "10 / 80 cr (13%)"},
      {10, 50, -0.5, false, true, -50, Tint::success, "10 / 50 cr (-50%)"},
      {10, 50, -1e300, false, true, std::numeric_limits<int64_t>::min(), Tint::success,
       "10 / 50 cr (" + std::to_string(std::numeric_limits<int64_t>::min()) + "%)"},
      {10, 50, nan, false, true, 0, Tint::success, "10 / 50 cr (0%)"},
      {45, 50, 0.5, true, true, 50, Tint::success, "45 / 50 cr (50%)"},  // exceeded needs a full ratio
      {45, 50, 1.0, true, true, 100, Tint::danger, "45 / 50 cr (100%)"},
  };
  for (const Case& c : cases) {
    const auto row = TarnBudgetSpendRow::make("Today", c.spent, c.limit, c.ratio, c.exceeded, TarnLanguage::en);
    EXPECT_EQ(row.hasCap, c.hasCap) << c.text;
    EXPECT_EQ(row.percent, c.percent) << c.text;
    EXPECT_EQ(row.tint, c.tint) << c.text;
    EXPECT_EQ(row.amountText, c.text);
  }
  // The exceeded flag passed in is kept only when the ratio is full: 1.2 keeps it and 0.99 drops
  // it, though both calls pass true.
  EXPECT_TRUE(TarnBudgetSpendRow::make("", 45, 50, 1.2, true, TarnLanguage::en).exceeded);
  EXPECT_FALSE(TarnBudgetSpendRow::make("", 45, 50, 0.99, true, TarnLanguage::en).exceeded);
  EXPECT_EQ(TarnBudgetSpendRow::make("", 1500, 2000, std::nullopt, false, TarnLanguage::tr).amountText,
            "1.500 / 2.000 kr (75%)");
  EXPECT_EQ(TarnBudgetSpendRow::make("", 2.5, std::nullopt, std::nullopt, false, TarnLanguage::tr).amountText,
            "2,5 kr · Limitsiz");
}

// A positive ratio is drawn at least 4 wide, so 0.001 of 100 gives 4 rather than 0.1. The bar's
// own width still wins: 0.25 of 2 is 0.5, lifted to the minimum and then held to 2. Ratios above 1
// fill the bar, while zero, negative and NaN ratios fill nothing.
TEST_F(TarnAppBudgetBlocksTests, ProgressBarFills) {
  struct Case {
    double ratio, width, fill;
  };
  const std::vector<Case> cases = {{0.001, 100, 4}, {0.5, 100, 50},         {1.7, 100, 100}, {-1, 100, 0},
                                   {0, 100, 0},     {std::nan(""), 100, 0}, {0.25, 2, 2}};
  for (const Case& c : cases) {
    const TarnCompactProgressBar bar(c.ratio, TarnGlassTokens::success, "success");
    EXPECT_EQ(bar.fillWidth(c.width), c.fill) << c.ratio;
    const LayoutNode root = lay(bar.body().frame(c.width, 20), c.width, 20);
    const LayoutNode* fill = ViewQuery::findIdentifier(root, "progress.fill");
    // An empty fill has no node at all, so the frame can be read only after this check.
    EXPECT_EQ(fill != nullptr, c.fill > 0) << c.ratio;
    if (fill) {
      EXPECT_EQ(fill->frame.width(), c.fill) << c.ratio;
      EXPECT_EQ(fill->frame.height(), TarnCompactProgressBar::height);
    }
  }
}

TEST_F(TarnAppBudgetBlocksTests, SummaryWithoutABudgetNamesTheApplication) {
  const TarnAppBudgetSummaryBlock block("Strevio", std::nullopt, {}, TarnLanguage::en);
  EXPECT_EQ(block.badge(), TarnAppBudgetSummaryBlock::Badge::none);
  const LayoutNode root = lay(block.body());
  EXPECT_TRUE(hasText(root, "Strevio Spending"));
  EXPECT_TRUE(hasText(root, "No spending cap configured for Strevio yet."));
  EXPECT_EQ(ViewQuery::findIdentifier(root, "budget.bar"), nullptr);
  EXPECT_EQ(ViewQuery::findIdentifier(root, "budget.badge"), nullptr);
  EXPECT_NE(ViewQuery::findSymbol(root, "gauge.with.dots.needle.33percent"), nullptr);
  EXPECT_TRUE(hasText(lay(TarnAppBudgetSummaryBlock("Strevio", std::nullopt, {}, TarnLanguage::tr).body()),
                      "Strevio için henüz harcama limiti tanımlanmadı."));
}

TEST_F(TarnAppBudgetBlocksTests, SummaryRowsBarsAndBadge) {
  auto b = budget(50, std::nullopt, 12.5, 80);
  TarnAppBudgetSummaryBlock block("Strevio", b, {}, TarnLanguage::en);
  LayoutNode root = lay(block.body(), 300);
  const auto texts = ViewQuery::texts(root);
  const std::vector<std::string> expected = {"Strevio Spending", "Today", "12.5 / 50 cr (25%)", "This Month",
                                             "80 cr · No cap"};
  EXPECT_EQ(texts, expected);
  const auto bars = ViewQuery::findAll(root, [](const LayoutNode& n) { return n.node->identifier == "budget.bar"; });
  ASSERT_EQ(bars.size(), 1u);
  const LayoutNode* fill = ViewQuery::findIdentifier(*bars[0], "progress.fill");
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->node->colorToken, "success");
  // 12.5 of 50 is a quarter. Measuring against the bar's own width keeps the check independent of
  // padding and label widths.
  EXPECT_DOUBLE_EQ(fill->frame.width(), bars[0]->frame.width() / 4);

  struct Case {
    bool nearLimit, exceeded;
    std::optional<std::string> badge;
    std::string token;
  };
  // Reaching the cap wins over being near it when both flags are set. The amounts stay at 12.5 of
  // 50 in each case, so the badge is seen to follow the status flags and not the ratio.
  for (const Case& c : std::vector<Case>{{false, false, std::nullopt, ""},
                                         {true, false, "Near Cap", "warning"},
                                         {false, true, "Cap Reached", "danger"},
                                         {true, true, "Cap Reached", "danger"}}) {
    b.nearLimit = c.nearLimit;
    b.exceeded = c.exceeded;
    // Assigning a new tree here ends the life of the nodes that bars and fill point to, so neither
    // may be used from here on.
    root = lay(TarnAppBudgetSummaryBlock("Strevio", b, {}, TarnLanguage::en).body());
    const LayoutNode* badge = ViewQuery::findIdentifier(root, "budget.badge");
    ASSERT_EQ(badge != nullptr, c.badge.has_value());
    if (badge) {
      EXPECT_TRUE(hasText(*badge, *c.badge));
      EXPECT_EQ(ViewQuery::findText(*badge, *c.badge)->node->colorToken, c.token);
    }
  }
}

// Severity is compared without regard to case, and an empty or other value, here high, falls back
// to the warning tone.
TEST_F(TarnAppBudgetBlocksTests, WarningsShowTheirToneAndThePlainMessage) {
  const std::vector<TarnBudgetWarning> warnings = {warning("CRITICAL", "<b>Over</b> &amp; out"),
                                                   warning("critical", "Second"), warning("", "Third"),
                                                   warning("high", "Fourth")};
  const LayoutNode root = lay(TarnAppBudgetSummaryBlock("Strevio", std::nullopt, warnings, TarnLanguage::en).body());
  const auto rows =
      ViewQuery::findAll(root, [](const LayoutNode& n) { return n.node->identifier == "budget.warning"; });
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> symbols = {"exclamationmark.octagon.fill", "exclamationmark.octagon.fill",
                                            "exclamationmark.triangle.fill", "exclamationmark.triangle.fill"};
  const std::vector<std::string> messages = {"<b>Over</b> &amp; out", "Second", "Third", "Fourth"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LayoutNode* symbol = ViewQuery::findSymbol(*rows[i], symbols[i]);
    ASSERT_NE(symbol, nullptr) << i;
    EXPECT_EQ(symbol->node->colorToken, i < 2 ? "danger" : "warning");
    // Set as plain text: the markup is shown, not read.
    EXPECT_EQ(ViewQuery::texts(*rows[i]), std::vector<std::string>{messages[i]});
  }
}

TEST_F(TarnAppBudgetBlocksTests, OpeningTheEditorFillsTheStoredCaps) {
  // The budget must be in the store before the editor opens, because opening is what copies the
  // caps into the text fields.
  store->update([](auto& s) { s.currentAppBudget = budget(1500, std::nullopt); });
  auto editor = TarnAppBudgetEditorBlock::make(store, TarnLanguage::en);
  LayoutNode root = lay(editor->body());
  EXPECT_TRUE(hasText(root, "Edit"));
  EXPECT_EQ(ViewQuery::findIdentifier(root, "editor.panel"), nullptr);
  press(root, ViewQuery::findIdentifier(root, "editor.toggle"));
  EXPECT_TRUE(editor->uiState().isExpanded);
  // The field holds the number without a thousands separator, and a missing cap becomes an empty
  // text, which a save reads as unlimited.
  EXPECT_EQ(editor->uiState().dailyLimitText, "1500");
  EXPECT_EQ(editor->uiState().monthlyLimitText, "");
  root = lay(editor->body());
  EXPECT_TRUE(hasText(root, "Hide"));
  EXPECT_TRUE(hasText(root, "Daily Cap (cr)"));
  EXPECT_TRUE(hasText(root, "Monthly Cap (cr)"));
  // This pointer leads into the current tree, so its binding has to be used before root is laid
  // out again.
  const LayoutNode* monthly = ViewQuery::find(*ViewQuery::findIdentifier(root, "editor.monthly"),
                                              [](const LayoutNode& n) { return n.node->kind == ViewKind::textField; });
  ASSERT_NE(monthly, nullptr);
  EXPECT_EQ(monthly->node->placeholder, "Unlimited");
  EXPECT_NE(button(root, "Clear"), nullptr);

  // Typing abc and saving: the validation error in danger, nothing sent.
  monthly->node->binding.set("abc");
  editor->saveCaps();
  drainMainQueue();
  // The drain above comes first so that a zero here means nothing was queued, not merely that it
  // has yet to run.
  EXPECT_EQ(store->count(CreditsOp::saveAppBudget), 0u);
  root = lay(editor->body());
  const LayoutNode* message = ViewQuery::findIdentifier(root, "editor.message");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(hasText(*message, "Enter valid non-negative numbers (or leave blank for unlimited)."));
  EXPECT_EQ(message->node->colorToken, "danger");
  EXPECT_EQ(editor->uiState().monthlyLimitText, "abc");

  // Collapsing and reopening brings back the stored caps and drops the messages.
  editor->toggle();
  EXPECT_FALSE(editor->uiState().isExpanded);
  // Collapsing alone leaves the text as it was; the refill from the store happens on opening.
  EXPECT_EQ(editor->uiState().monthlyLimitText, "abc");
  editor->toggle();
  EXPECT_EQ(editor->uiState().monthlyLimitText, "");
  EXPECT_FALSE(editor->uiState().validationError);
}

// The daily and monthly fields stand side by side at one width, whatever each holds.
TEST_F(TarnAppBudgetBlocksTests, TheTwoCapFieldsShareTheRowEqually) {
  // One field is filled and the other empty, so widths taken from the content would differ.
  store->update([](auto& s) { s.currentAppBudget = budget(50, std::nullopt); });
  auto editor = TarnAppBudgetEditorBlock::make(store, TarnLanguage::en);
  editor->toggle();
  const LayoutNode root = lay(editor->body(), 340);
  const auto field = [&](const char* id) {
    return ViewQuery::find(*ViewQuery::findIdentifier(root, id),
                           [](const LayoutNode& n) { return n.node->kind == ViewKind::textField; });
  };
  const LayoutNode* daily = field("editor.daily");
  const LayoutNode* monthly = field("editor.monthly");
  ASSERT_NE(daily, nullptr);
  ASSERT_NE(monthly, nullptr);
  // Two fields squeezed to nothing would also be equal, so a minimum width is checked as well.
  EXPECT_GT(daily->frame.width(), 100);
  EXPECT_DOUBLE_EQ(daily->frame.width(), monthly->frame.width());
}

TEST_F(TarnAppBudgetBlocksTests, SavingSendsTheParsedCapsAndShowsTheNotice) {
  auto editor = TarnAppBudgetEditorBlock::make(store, TarnLanguage::en);
  editor->toggle();
  EXPECT_FALSE(editor->showsClearButton());
  // A comma is accepted as the decimal mark even in English, so 2,5 arrives as 2.5 below.
  editor->setDailyLimitText("2,5");
  editor->setMonthlyLimitText("");
  editor->saveCaps();
  drainMainQueue();
  ASSERT_EQ(store->count(CreditsOp::saveAppBudget), 1u);
  const auto* call = store->last(CreditsOp::saveAppBudget);
  EXPECT_EQ(call->text, std::nullopt);
  EXPECT_EQ(call->dailyLimitCredits, 2.5);
  EXPECT_EQ(call->monthlyLimitCredits, std::nullopt);
  EXPECT_EQ(call->lowBalanceThresholdCredits, std::nullopt);

  // While it runs: a mini spinner in the save button and both buttons disabled.
  store->update([](auto& s) {
    s.isSavingBudget = true;
    // A monthly cap makes the Clear button appear, so that its disabled state can be checked.
    s.currentAppBudget = budget(std::nullopt, 10);
  });
  LayoutNode root = lay(editor->body());
  const LayoutNode* save = button(root, "Save Caps");
  EXPECT_FALSE(isEnabled(save));
  EXPECT_NE(ViewQuery::findIdentifier(*save, "busy.mini"), nullptr);
  EXPECT_FALSE(isEnabled(button(root, "Clear")));

  // The save still waits on this completion; the drain after it lets the editor take the result
  // and set its notice.
  call->completion->complete(true);
  drainMainQueue();
  store->update([](auto& s) { s.isSavingBudget = false; });
  EXPECT_EQ(editor->uiState().savedNotice, "App limits updated.");
  root = lay(editor->body());
  EXPECT_EQ(ViewQuery::findIdentifier(root, "editor.message")->node->colorToken, "success");
  EXPECT_EQ(editor->uiState().dailyLimitText, "2,5");  // the typed text stays

  // A failed save changes nothing.
  editor->saveCaps();
  drainMainQueue();
  store->last(CreditsOp::saveAppBudget)->completion->complete(false);
  drainMainQueue();
  EXPECT_FALSE(editor->uiState().savedNotice);  // cleared when the save began, and not set again
  EXPECT_FALSE(editor->uiState().validationError);
}

TEST_F(TarnAppBudgetBlocksTests, ClearingDeletesTheBudget) {
  // Clear is offered once at least one cap is above zero: 0 and 0 count as no cap, while 0 and 5
  // show the button.
  for (const auto& [daily, monthly, shown] :
       std::vector<std::tuple<std::optional<double>, std::optional<double>, bool>>{
           {std::nullopt, std::nullopt, false}, {0, 0, false}, {0, 5, true}, {3, std::nullopt, true}}) {
    store->update([&](auto& s) { s.currentAppBudget = budget(daily, monthly); });
    auto editor = TarnAppBudgetEditorBlock::make(store, TarnLanguage::en);
    editor->toggle();
    // The tree is a temporary that dies with this statement, so the pointer is only compared with
    // null.
    EXPECT_EQ(button(lay(editor->body()), "Clear") != nullptr, shown);
  }
  auto editor = TarnAppBudgetEditorBlock::make(store, TarnLanguage::en);
  editor->toggle();
  // The store still holds the last case, so opening filled in its daily cap of 3, and 7 replaces
  // it.
  editor->setDailyLimitText("7");
  editor->clearCaps();
  drainMainQueue();
  ASSERT_EQ(store->count(CreditsOp::deleteAppBudget), 1u);
  EXPECT_EQ(store->last(CreditsOp::deleteAppBudget)->text, std::nullopt);
  store->last(CreditsOp::deleteAppBudget)->completion->complete(false);
  drainMainQueue();
  EXPECT_EQ(editor->uiState().dailyLimitText, "7");
  EXPECT_FALSE(editor->uiState().savedNotice);

  editor->clearCaps();
  drainMainQueue();
  store->last(CreditsOp::deleteAppBudget)->completion->complete(true);
  drainMainQueue();
  EXPECT_EQ(editor->uiState().dailyLimitText, "");
  EXPECT_EQ(editor->uiState().monthlyLimitText, "");
  EXPECT_EQ(editor->uiState().savedNotice, "Caps removed.");
}

TEST_F(TarnAppBudgetBlocksTests, SaveAndClearThatEndAfterTheEditorIsGoneTouchNothing) {
  auto editor = TarnAppBudgetEditorBlock::make(store, TarnLanguage::en);
  editor->toggle();
  editor->setDailyLimitText("5");
  editor->saveCaps();
  editor->clearCaps();
  drainMainQueue();
  std::weak_ptr<TarnAppBudgetEditorBlock> weak = editor;
  editor.reset();
  // The waiting work must not own the editor; a strong reference held by it would keep this false.
  EXPECT_TRUE(weak.expired());
  store->completeAll(true);
  drainMainQueue();
  EXPECT_EQ(store->count(CreditsOp::saveAppBudget), 1u);
  EXPECT_EQ(store->count(CreditsOp::deleteAppBudget), 1u);
}

TEST_F(TarnAppBudgetBlocksTests, EditorTextsInTurkish) {
  // The stored daily cap is what makes the clear button, Kaldır, appear among the texts below.
  store->update([](auto& s) { s.currentAppBudget = budget(10, std::nullopt); });
  auto editor = TarnAppBudgetEditorBlock::make(store, TarnLanguage::tr);
  EXPECT_TRUE(hasText(lay(editor->body()), "Düzenle"));
  editor->toggle();
  const LayoutNode root = lay(editor->body());
  for (const char* text :
       {"Uygulama Harcama Limitleri", "Gizle", "Günlük Limit (kr)", "Aylık Limit (kr)", "Limitleri Kaydet", "Kaldır"}) {
    EXPECT_TRUE(hasText(root, text)) << text;
  }
}

}  // namespace
}  // namespace tarn
