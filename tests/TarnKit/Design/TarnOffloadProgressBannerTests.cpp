/*
 * Checks the offload progress banner in its full and compact forms, in English and Turkish. Small
 * builders make a progress record and wrap it in a banner; tests then either ask the banner for
 * its computed values or lay out its body at a fixed size and search the resulting tree by text,
 * symbol or identifier. Expected widths and positions therefore depend on the size given to the
 * layout. Button tests press nodes of the laid-out tree and count the callbacks that run.
 */
#include "TarnKit/Design/TarnOffloadProgressBanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/UI/ViewInteraction.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnSuiteColors.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/TarnKit/Design/SuiteViewTesting.h"
#include "tests/Support/ViewPressing.h"

namespace tarn {
namespace {

// Texts are looked up with a home, defaults and catalogs of the test's own.
class TarnOffloadProgressBannerTests : public strevio::test::LocalizedTextTest {};

using namespace platform::ui;
using State = TarnOffloadProgressBanner::StepState;

// A run halfway through step 3 of 4 by default. The total stays at 4 whatever step is passed, so
// running(7) or running(9) gives a step beyond the end. The pressure is left at its default, which
// leads to the violet accent.
NorvikOffloadLiveProgress running(int64_t step = 3, double fraction = 0.5) {
  NorvikOffloadLiveProgress p;
  p.isRunning = true;
  p.stepIndex = step;
  p.totalSteps = 4;
  p.fractionCompleted = fraction;
  p.phaseTitleEN = "Swap wave";
  p.phaseTitleTR = "Swap dalgası";
  p.detailEN = "Moving idle pages";
  p.detailTR = "Boşta sayfalar taşınıyor";
  p.allocatedBytes = 1'500'000'000;
  p.targetBytes = 4'000'000'000;
  return p;
}

// Built on the last step at full progress. With stillRunning set, the record is a finished summary
// and a running one at once, a state the step pills show differently.
NorvikOffloadLiveProgress completed(bool stillRunning = false) {
  NorvikOffloadLiveProgress p = running(4, 1);
  p.isRunning = stillRunning;
  p.isCompletedSummary = true;
  return p;
}

// Both callbacks default to functions that do nothing rather than to empty ones, because an empty
// callback removes its button. Tests pass nullptr to get that case.
TarnOffloadProgressBanner banner(
    NorvikOffloadLiveProgress p, TarnLanguage language = TarnLanguage::en, bool compact = false,
    std::function<void()> cancel = [] {}, std::function<void()> dismiss = [] {}) {
  return TarnOffloadProgressBanner(std::move(p), language, compact, std::move(cancel), std::move(dismiss));
}

TEST_F(TarnOffloadProgressBannerTests, PercentRoundsHalvesAwayAndSurvivesAnyFraction) {
  struct Case {
    double fraction;
    int64_t percent;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // 0.125 gives 12.5 and rounds to 13, and -0.125 goes to -13, away from zero. 2.5 stays 250, as
  // the percentage is not capped at 100. Infinities and 1e300 stop at the limits of int64_t and
  // NaN becomes 0, since converting such doubles to an integer directly is undefined in C++.
  const std::vector<Case> cases = {
      {0, 0},
      {0.004, 0},
      {0.005, 1},
      {0.125, 13},
      {1, 100},
      {-0.125, -13},
      {2.5, 250},
      {inf, std::numeric_limits<int64_t>::max()},
      {-inf, std::numeric_limits<int64_t>::min()},
      {std::nan(""), 0},
      {1e300, std::numeric_limits<int64_t>::max()},
  };
  for (const Case& c : cases) {
    NorvikOffloadLiveProgress p = running();
    p.fractionCompleted = c.fraction;  // as a decoded record may carry it
    EXPECT_EQ(banner(p).percent(), c.percent) << c.fraction;
    const LayoutNode laid = test::layOut(banner(p).body(), {600, 300});
    // The displayed text must carry the same number as percent(), extreme values included.
    EXPECT_NE(ViewQuery::findText(laid, std::to_string(c.percent) + "%"), nullptr) << c.fraction;
  }
}

TEST_F(TarnOffloadProgressBannerTests, BarFillHasAMinimumAndStaysInTheTrack) {
  struct Case {
    double fraction, width;
  };
  // Content width 600 - 2 × 14.
  for (const Case& c : std::vector<Case>{{0, 0}, {0.004, 6}, {0.5, 286}, {1, 572}, {3, 572}, {-2, 0}}) {
    NorvikOffloadLiveProgress p = running();
    p.fractionCompleted = c.fraction;
    const LayoutNode laid = test::layOut(banner(p).body(), {600, 300});
    const LayoutNode* track = test::findIdentifier(laid, "capsuleBar.track");
    const LayoutNode* fill = test::findIdentifier(laid, "capsuleBar.fill");
    ASSERT_NE(track, nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(track->frame.width(), 572);
    EXPECT_EQ(track->frame.height(), 7);
    EXPECT_EQ(fill->frame.width(), c.width) << c.fraction;
    // The fill grows from the leading edge of the track, so both start at the same x.
    EXPECT_EQ(fill->frame.minX(), track->frame.minX());
  }
  const LayoutNode compact = test::layOut(banner(running(), TarnLanguage::en, true).body(), {600, 300});
  EXPECT_EQ(test::findIdentifier(compact, "capsuleBar.track")->frame.height(), 5);
}

TEST_F(TarnOffloadProgressBannerTests, AccentColourByTheFirstRuleThatHolds) {
  struct Case {
    bool completedSummary;
    std::string pressure;
    std::string token;
  };
  // The first row satisfies two rules at once: a completed summary wins over critical pressure.
  // The comparison is case sensitive, so "Critical" and "Warning" fall through to violet just as
  // an empty string does.
  for (const Case& c : std::vector<Case>{{true, "critical", "success"},
                                         {false, "critical", "danger"},
                                         {false, "warning", "warning"},
                                         {false, "Critical", "accentViolet"},
                                         {false, "Warning", "accentViolet"},
                                         {false, "", "accentViolet"}}) {
    NorvikOffloadLiveProgress p = running();
    p.isCompletedSummary = c.completedSummary;
    p.livePressure = c.pressure;
    EXPECT_EQ(banner(p).accentColor().token, c.token) << c.pressure;
    const LayoutNode laid = test::layOut(banner(p).body(), {600, 300});
    const LayoutNode* percent = ViewQuery::findText(laid, "50%");
    ASSERT_NE(percent, nullptr);
    // The percentage text takes the accent colour too, so the rule is checked in the layout as
    // well as in the accessor.
    EXPECT_EQ(percent->node->colorToken, c.token);
  }
  EXPECT_EQ(banner(running()).accentColor().color, TarnSuiteColors::violet);
}

TEST_F(TarnOffloadProgressBannerTests, BadgeTitleFiguresAndDetail) {
  EXPECT_EQ(banner(running()).badgeText(), "STEP 3/4");
  EXPECT_EQ(banner(running(), TarnLanguage::tr).badgeText(), "ADIM 3/4");
  EXPECT_EQ(banner(completed()).badgeText(), "DONE");
  EXPECT_EQ(banner(completed(), TarnLanguage::tr).badgeText(), "TAMAMLANDI");
  // The step is shown as given and not limited to the total.
  EXPECT_EQ(banner(running(7)).badgeText(), "STEP 7/4");
  EXPECT_EQ(banner(running()).phaseTitle(), "Swap wave");
  EXPECT_EQ(banner(running(), TarnLanguage::tr).phaseTitle(), "Swap dalgası");
  // Sizes use decimal units, 1,500,000,000 bytes being 1.50 GB. The Turkish form keeps the decimal
  // point.
  EXPECT_EQ(banner(running()).byteFigures(), "1.50 GB / 4.00 GB");
  EXPECT_EQ(banner(running(), TarnLanguage::tr).byteFigures(), "1.50 GB / 4.00 GB");
  NorvikOffloadLiveProgress noTarget = running();
  // Without a target there is nothing to compare with, so the figures are an empty string; a
  // stopped run below gives the same, even with a target.
  noTarget.targetBytes = 0;
  EXPECT_EQ(banner(noTarget).byteFigures(), "");
  NorvikOffloadLiveProgress stopped = running();
  stopped.isRunning = false;
  EXPECT_EQ(banner(stopped).byteFigures(), "");

  const LayoutNode laid = test::layOut(banner(running()).body(), {700, 300});
  const std::vector<std::string> texts = ViewQuery::texts(laid);
  // Only the first six texts are compared, in layout order: the header from badge to button, then
  // the detail. Texts after them are left out.
  const std::vector<std::string> head(texts.begin(), texts.begin() + 6);
  EXPECT_EQ(head, (std::vector<std::string>{"STEP 3/4", "Swap wave", "1.50 GB / 4.00 GB", "50%", "Cancel",
                                            "Moving idle pages"}));
  EXPECT_EQ(ViewQuery::findText(laid, "STEP 3/4")->font, ViewFont::system(9.5, 700, ViewFont::Design::monospaced));
  EXPECT_EQ(ViewQuery::findText(laid, "Swap wave")->font, ViewFont::system(12.5, 600));
  EXPECT_EQ(ViewQuery::findText(laid, "Moving idle pages")->node->lineLimit, 1);
  const LayoutNode compact = test::layOut(banner(running(), TarnLanguage::en, true).body(), {700, 300});
  EXPECT_EQ(ViewQuery::findText(compact, "Moving idle pages")->node->lineLimit, 2);
  EXPECT_EQ(ViewQuery::findText(compact, "Swap wave")->font, ViewFont::system(11, 600));

  // An empty detail leaves no row and no gap: the stack holds header and bar only.
  NorvikOffloadLiveProgress blank = running();
  blank.detailEN.clear();
  blank.detailTR.clear();
  // The compact form is used because it has no step pills, which would otherwise add to the number
  // of children counted below.
  const LayoutNode without = test::layOut(banner(blank, TarnLanguage::en, true).body(), {700, 300});
  const LayoutNode* stack =
      ViewQuery::find(without, [](const LayoutNode& n) { return n.node->kind == ViewKind::vstack; });
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->children.size(), 2u);
}

TEST_F(TarnOffloadProgressBannerTests, StatusIconAndTheActionSlot) {
  int cancels = 0, dismissals = 0;
  const auto cancel = [&] { ++cancels; };
  const auto dismiss = [&] { ++dismissals; };
  {
    const LayoutNode laid =
        test::layOut(banner(running(), TarnLanguage::tr, false, cancel, dismiss).body(), {700, 300});
    EXPECT_NE(test::findIdentifier(laid, "offload.spinner"), nullptr);
    EXPECT_EQ(ViewQuery::findSymbol(laid, "checkmark.seal.fill"), nullptr);
    const LayoutNode* button = ViewQuery::findButton(laid, "İptal");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ViewQuery::findText(*button, "İptal")->font, ViewFont::system(10.5, 600));
    ASSERT_TRUE(strevio::test::pressAt(laid, button));
    // Pressed twice on the same layout: each press must run the callback, giving the count of 2
    // checked after this block.
    ASSERT_TRUE(strevio::test::pressAt(laid, button));
    EXPECT_EQ(ViewQuery::findSymbol(laid, "xmark"), nullptr);
  }
  EXPECT_EQ(cancels, 2);
  {
    // Running without a cancel function: no button at all, the dismiss one never shows while running.
    const LayoutNode laid =
        test::layOut(banner(running(), TarnLanguage::en, false, nullptr, dismiss).body(), {700, 300});
    EXPECT_EQ(ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::button; }), nullptr);
  }
  {
    // Both callbacks are given, but a completed run that has stopped offers dismissal only. Its
    // button is found by kind because it shows a symbol instead of a title.
    const LayoutNode laid =
        test::layOut(banner(completed(), TarnLanguage::en, false, cancel, dismiss).body(), {700, 300});
    EXPECT_EQ(test::findIdentifier(laid, "offload.spinner"), nullptr);
    const LayoutNode* seal = ViewQuery::findSymbol(laid, "checkmark.seal.fill");
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->node->colorToken, "success");
    EXPECT_EQ(seal->font.size, 14);
    EXPECT_EQ(ViewQuery::findButton(laid, "Cancel"), nullptr);
    const LayoutNode* button =
        ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::button; });
    ASSERT_NE(button, nullptr);
    const LayoutNode* x = ViewQuery::findSymbol(*button, "xmark");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->font, ViewFont::system(9.5, 700));
    EXPECT_EQ(x->node->colorToken, "textMuted");
    ASSERT_TRUE(strevio::test::pressAt(laid, button));
    // No byte figures once stopped.
    EXPECT_EQ(ViewQuery::findText(laid, "1.50 GB / 4.00 GB"), nullptr);
  }
  // The counter is shared by all the blocks, so 1 also shows that the running banners above did
  // not call dismiss.
  EXPECT_EQ(dismissals, 1);
  {
    // A cancel function does not stand in for a missing dismiss function: once the run is
    // completed, the action slot stays empty.
    const LayoutNode laid =
        test::layOut(banner(completed(), TarnLanguage::en, true, cancel, nullptr).body(), {700, 300});
    EXPECT_EQ(ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::button; }), nullptr);
    EXPECT_EQ(ViewQuery::findSymbol(laid, "checkmark.seal.fill")->font.size, 12);
  }
  {
    const LayoutNode laid = test::layOut(banner(running(), TarnLanguage::en, true, cancel, nullptr).body(), {700, 300});
    EXPECT_EQ(ViewQuery::findText(*ViewQuery::findButton(laid, "Cancel"), "Cancel")->font, ViewFont::system(9.5, 600));
  }
}

TEST_F(TarnOffloadProgressBannerTests, StepPillsFollowTheStepAndTheRunsState) {
  // Reduces a record to the states of its pills, in step order.
  const auto states = [](const NorvikOffloadLiveProgress& p) {
    std::vector<State> result;
    for (const auto& step : banner(p).steps()) result.push_back(step.state);
    return result;
  };
  NorvikOffloadLiveProgress stopped = running(3);
  stopped.isRunning = false;
  // Steps before the current one are done, the current one is active and later ones are pending.
  // When the run is stopped at step 3, that step goes back to pending while 1 and 2 remain done.
  EXPECT_EQ(states(running(3)), (std::vector<State>{State::done, State::done, State::active, State::pending}));
  EXPECT_EQ(states(stopped), (std::vector<State>{State::done, State::done, State::pending, State::pending}));
  EXPECT_EQ(states(completed()), (std::vector<State>{State::done, State::done, State::done, State::done}));
  // A summary that is still running marks the last step as both done and active.
  EXPECT_EQ(states(completed(true)), (std::vector<State>{State::done, State::done, State::done, State::doneAndActive}));
  // Step 9 lies past all four, so each counts as done; step 0 lies before them, so each is
  // pending.
  EXPECT_EQ(states(running(9)), (std::vector<State>(4, State::done)));
  EXPECT_EQ(states(running(0)), (std::vector<State>(4, State::pending)));

  std::vector<std::string> titles, turkish;
  for (const auto& step : banner(running()).steps()) titles.push_back(step.title);
  for (const auto& step : banner(running(), TarnLanguage::tr).steps()) turkish.push_back(step.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"1. Measure RAM", "2. Freeze Idle Apps", "3. Swap Wave", "4. Release & Verify"}));
  EXPECT_EQ(turkish, (std::vector<std::string>{"1. Bellek Ölçümü", "2. Pasifleri Dondur", "3. Swap Dalgası",
                                               "4. İade & Sonuç"}));

  NorvikOffloadLiveProgress critical = running(3);
  // Critical pressure turns the accent to "danger", so the active pill's colour differs from that
  // of the done pills and can be told apart below.
  critical.livePressure = "critical";
  const LayoutNode laid = test::layOut(banner(critical).body(), {700, 300});
  // What one pill should look like. The opacity is the factor applied to the colour, not the final
  // alpha, which also depends on the colour's own.
  struct Look {
    const char* id;
    const char* symbol;
    const char* token;
    double opacity;
    int weight;
  };
  // One pill for each of three states: step 1 is done, step 3 active and step 4 pending. Step 2 is
  // done like step 1 and is not repeated.
  for (const Look& look : {Look{"offloadStep.1", "checkmark.circle.fill", "success", 0.14, 600},
                           Look{"offloadStep.3", "bolt.circle.fill", "danger", 0.22, 600},
                           Look{"offloadStep.4", "circle", "textMuted", 0.06, 400}}) {
    const LayoutNode* pill = test::findIdentifier(laid, look.id);
    ASSERT_NE(pill, nullptr) << look.id;
    EXPECT_NE(ViewQuery::findSymbol(*pill, look.symbol), nullptr) << look.id;
    const LayoutNode* capsule =
        ViewQuery::find(*pill, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; });
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->node->colorToken, look.token);
    // The muted text colour is itself half transparent, so its factor of 0.06 ends as an alpha of
    // 0.03. The other two colours are opaque and keep 0.14 and 0.22.
    EXPECT_DOUBLE_EQ(capsule->node->shape.fill->alpha,
                     look.opacity * (std::string(look.token) == "textMuted" ? 0.5 : 1));
    const LayoutNode* title =
        ViewQuery::find(*pill, [](const LayoutNode& n) { return n.node->kind == ViewKind::text; });
    EXPECT_EQ(title->font.weight, look.weight);
  }
  // The full form lays the four pills out in columns at least 135 wide; the compact form has none.
  const LayoutNode* first = test::findIdentifier(laid, "offloadStep.1");
  EXPECT_GE(first->frame.width(), 135);
  const LayoutNode compact = test::layOut(banner(running(), TarnLanguage::en, true).body(), {700, 300});
  EXPECT_EQ(test::findIdentifier(compact, "offloadStep.1"), nullptr);
}

TEST_F(TarnOffloadProgressBannerTests, FormsHaveTheirSizes) {
  const auto full = TarnOffloadProgressBanner::metrics(false);
  const auto small = TarnOffloadProgressBanner::metrics(true);
  EXPECT_EQ(full.stackSpacing, 8);
  EXPECT_EQ(small.stackSpacing, 6);
  const LayoutNode laid = test::layOut(banner(running()).body(), {600, 300});
  // The banner's own background is the decoration of its outermost node.
  ASSERT_EQ(laid.node->kind, ViewKind::background);
  // The second child of a background node is the decoration; it must cover the same frame as the
  // whole banner.
  const LayoutNode* background = &laid.children[1];
  ASSERT_EQ(background->node->kind, ViewKind::shape);
  EXPECT_EQ(background->frame, laid.frame);
  EXPECT_EQ(background->node->shape.cornerRadius, 11);
  EXPECT_DOUBLE_EQ(background->node->shape.fill->alpha, 0.12);
  EXPECT_DOUBLE_EQ(background->node->shape.stroke->alpha, 0.4);
  const LayoutNode* badge = ViewQuery::findText(laid, "STEP 3/4");
  // The sum is 44 here and 40 in the compact form below. Only the first term, the banner's own
  // padding, differs between the two (14 and 10).
  EXPECT_EQ(badge->frame.minX(), 14 + 16 + 8 + 6);
  const LayoutNode compact = test::layOut(banner(running(), TarnLanguage::en, true).body(), {600, 300});
  const LayoutNode* smallBackground = &compact.children[1];
  EXPECT_EQ(smallBackground->node->shape.cornerRadius, 10);
  EXPECT_EQ(ViewQuery::findText(compact, "STEP 3/4")->frame.minX(), 10 + 16 + 8 + 6);
  EXPECT_EQ(ViewQuery::findText(compact, "50%")->font, ViewFont::system(10.5, 700, ViewFont::Design::monospaced));
}

}  // namespace
}  // namespace tarn
