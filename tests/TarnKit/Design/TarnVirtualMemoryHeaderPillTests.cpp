/*
 * Checks how a memory summary becomes the pill's tint, symbol, title, help text and tap action.
 * Small builders start from one idle summary and change a few fields, so two rows differ only in
 * what is being tested. Most tests lay out the pill's body in 600 by 100 points and search the
 * resulting tree, which covers what is drawn as well as what the accessors return. The last test
 * follows a tap to either the host's function or a fake port that records launches.
 */
#include "TarnKit/Design/TarnVirtualMemoryHeaderPill.h"

#include <gtest/gtest.h>

#include "Platform/UI/ViewInteraction.h"

#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnSuiteColors.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/TarnKit/Design/FakeSuiteActionPort.h"
#include "tests/TarnKit/Design/SuiteViewTesting.h"

namespace tarn {
namespace {

// Texts are looked up with a home, defaults and catalogs of the test's own.
class TarnVirtualMemoryHeaderPillTests : public strevio::test::LocalizedTextTest {};

using namespace platform::ui;
using test::FakeSuiteActionPort;

// The baseline has neither pool nor swap and sets no pressure level, so the title falls back to
// "VM ON". The other builders inherit these 8 of 16 GB.
TarnVirtualMemorySummary idle() {
  TarnVirtualMemorySummary s;
  s.physicalTotalBytes = 16'000'000'000;
  s.physicalUsedBytes = 8'000'000'000;
  return s;
}

// Sizes are decimal: 8'000'000'000 bytes must read "8.00 GB" and 1'200'000'000 bytes "1.20 GB".
// Changing a number here means changing the titles in the table as well.
TarnVirtualMemorySummary withPool() {
  TarnVirtualMemorySummary s = idle();
  s.activeDiskPoolCount = 1;
  s.diskPoolVirtualBytes = 8'000'000'000;
  s.swapUsedBytes = 1'200'000'000;
  s.swapTotalBytes = 2'000'000'000;
  return s;
}

// Swap without a disk pool appears in the title but leaves the idle tint and symbol. Below one
// gigabyte the title uses one decimal, so 500'000'000 bytes read "500.0 MB".
TarnVirtualMemorySummary swapOnly() {
  TarnVirtualMemorySummary s = idle();
  s.swapUsedBytes = 500'000'000;
  s.swapTotalBytes = 1'000'000'000;
  return s;
}

// Works on a copy, so it can wrap any builder and changes nothing but the level.
TarnVirtualMemorySummary pressured(TarnVirtualMemorySummary s, std::string level) {
  s.pressureLevel = std::move(level);
  return s;
}

TEST_F(TarnVirtualMemoryHeaderPillTests, TintSymbolAndTitleFollowTheSummary) {
  // The title serves twice: it is compared with the pill's own title and is then the text searched
  // for in the laid-out tree.
  struct Case {
    TarnVirtualMemorySummary summary;
    TarnLanguage language;
    std::string token;
    std::string symbol;
    std::string title;
  };
  const std::vector<Case> cases = {
      {idle(), TarnLanguage::en, "accentCyan", "memorychip", "VM ON"},
      {idle(), TarnLanguage::tr, "accentCyan", "memorychip", "Sanal Bellek ON"},
      {withPool(), TarnLanguage::en, "accentViolet", "externaldrive.badge.timemachine",
       "VM: Pool 8.00 GB + Swap 1.20 GB"},
      {withPool(), TarnLanguage::tr, "accentViolet", "externaldrive.badge.timemachine",
       "Sanal Bellek: Pool 8.00 GB + Swap 1.20 GB"},
      {swapOnly(), TarnLanguage::en, "accentCyan", "memorychip", "VM: Swap 500.0 MB"},
      // Critical wins over an active pool; warning only without expansion; the words are exact.
      {pressured(withPool(), "critical"), TarnLanguage::en, "danger", "externaldrive.badge.timemachine",
       "VM: Pool 8.00 GB + Swap 1.20 GB"},
      {pressured(withPool(), "warning"), TarnLanguage::en, "accentViolet", "externaldrive.badge.timemachine",
       "VM: Pool 8.00 GB + Swap 1.20 GB"},
      {pressured(idle(), "warning"), TarnLanguage::en, "warning", "memorychip", "VM ON"},
      {pressured(idle(), "Critical"), TarnLanguage::en, "accentCyan", "memorychip", "VM ON"},
      {pressured(idle(), "WARNING"), TarnLanguage::en, "accentCyan", "memorychip", "VM ON"},
  };
  for (const Case& c : cases) {
    const TarnVirtualMemoryHeaderPill pill(c.summary, c.language, nullptr, std::make_shared<FakeSuiteActionPort>());
    // Several rows share a title, for example the three English pool rows, so the pressure level
    // is added to tell them apart in a failure message.
    SCOPED_TRACE(c.title + " " + c.summary.pressureLevel);
    EXPECT_EQ(pill.tint().token, c.token);
    EXPECT_EQ(pill.symbolName(), c.symbol);
    EXPECT_EQ(pill.title(), c.title);
    // The longest title has 41 characters, about 225.5 points at 5.5 each, so 600 points leave
    // room for every row on one line.
    const LayoutNode laid = test::layOut(pill.body(), {600, 100});
    const LayoutNode* text = ViewQuery::findText(laid, c.title);
    // Must be an assertion that stops the test, because the pointer is dereferenced right below.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font, ViewFont::system(11, 600, ViewFont::Design::monospaced));
    EXPECT_EQ(text->node->lineLimit, 1);
    EXPECT_EQ(text->foreground, pill.tint().color);
    const LayoutNode* symbol = ViewQuery::findSymbol(laid, c.symbol);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->font, ViewFont::system(10, 600));
  }
  // The table compares token names only; these two lines tie the tint to the actual colour
  // constants, one for pressure and one for a pool.
  EXPECT_EQ(TarnVirtualMemoryHeaderPill(pressured(idle(), "critical"), TarnLanguage::en, nullptr).tint().color,
            TarnGlassTokens::danger);
  EXPECT_EQ(TarnVirtualMemoryHeaderPill(withPool(), TarnLanguage::en, nullptr).tint().color, TarnSuiteColors::violet);
}

TEST_F(TarnVirtualMemoryHeaderPillTests, CapsuleDotAndPaddingHaveTheirSizes) {
  const TarnVirtualMemoryHeaderPill pill(idle(), TarnLanguage::en, nullptr, std::make_shared<FakeSuiteActionPort>());
  // The sum below gives 71.5 by 19 points, far less than the space offered, so the pill has to hug
  // its content instead of filling the proposal.
  const LayoutNode laid = test::layOut(pill.body(), {600, 100});
  // "VM ON" is 5 characters of 5.5 points; dot 6, symbol 10, two gaps of 5, padding 9 and 4.
  EXPECT_EQ(laid.frame.size, (platform::Size{6 + 5 + 10 + 5 + 27.5 + 18, 11 + 8}));
  // The result is used by position: dot first, then background, then outline. Drawing the capsules
  // in another order breaks the indices below even if the pill looks the same.
  const auto capsules = ViewQuery::findAll(laid, [](const LayoutNode& n) {
    return n.node->kind == ViewKind::shape && n.node->shape.kind == ShapeKind::capsule;
  });
  ASSERT_EQ(capsules.size(), 3u);
  const auto* dot = capsules[0];
  EXPECT_EQ(dot->frame.size, (platform::Size{6, 6}));
  EXPECT_EQ(dot->node->shape.fill, TarnSuiteColors::cyan);
  const auto* fill = capsules[1];
  const auto* stroke = capsules[2];
  EXPECT_EQ(fill->node->shape.fill->alpha, 0.2);
  // The outline is a shape of its own without a fill, which keeps its 0.45 alpha independent of
  // the 0.2 of the background.
  EXPECT_FALSE(stroke->node->shape.fill.has_value());
  EXPECT_DOUBLE_EQ(stroke->node->shape.stroke->alpha, 0.45);
  EXPECT_EQ(stroke->node->shape.lineWidth, 1);
  EXPECT_EQ(fill->node->colorToken, "accentCyan");
}

TEST_F(TarnVirtualMemoryHeaderPillTests, HelpIsTheSameInEveryState) {
  // Neither a pool nor critical pressure may alter the help text; the language alone selects it.
  for (const auto& summary : {idle(), withPool(), pressured(idle(), "critical")}) {
    EXPECT_EQ(TarnVirtualMemoryHeaderPill(summary, TarnLanguage::en, nullptr).helpText(),
              "Virtual Memory active — click to open Norvik");
    EXPECT_EQ(TarnVirtualMemoryHeaderPill(summary, TarnLanguage::tr, nullptr).helpText(),
              "Sanal Bellek aktif — Norvik ile yönetmek için tıklayın");
  }
  // The loop reads the accessor; this part confirms that the same text is attached to the view and
  // found at the pill's centre.
  const TarnVirtualMemoryHeaderPill pill(idle(), TarnLanguage::en, nullptr, std::make_shared<FakeSuiteActionPort>());
  const LayoutNode laid = test::layOut(pill.body(), {600, 100});
  EXPECT_EQ(ViewInteraction(laid).tooltipAt({laid.frame.midX(), laid.frame.midY()}),
            "Virtual Memory active — click to open Norvik");
}

TEST_F(TarnVirtualMemoryHeaderPillTests, TapRunsTheHostsFunctionOrBringsNorvikForward) {
  auto port = std::make_shared<FakeSuiteActionPort>();
  int taps = 0;
  {
    const TarnVirtualMemoryHeaderPill pill(
        withPool(), TarnLanguage::en, [&] { ++taps; }, port);
    const LayoutNode laid = test::layOut(pill.body(), {600, 100});
    ViewInteraction interaction(laid);
    EXPECT_TRUE(interaction.tap({laid.frame.midX(), laid.frame.midY()}));
    EXPECT_TRUE(interaction.tap({laid.frame.midX(), laid.frame.midY()}));
  }
  EXPECT_EQ(taps, 2);
  // The host's function replaces the launch instead of preceding it, so two taps leave the port
  // empty.
  EXPECT_TRUE(port->launches().empty());
  {
    const TarnVirtualMemoryHeaderPill pill(withPool(), TarnLanguage::en, nullptr, port);
    const LayoutNode laid = test::layOut(pill.body(), {600, 100});
    // The action keeps what it needs: the pill value may be gone when the tap is handled.
    const LayoutNode* button =
        ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::button; });
    ASSERT_NE(button, nullptr);
    // The stored action is called directly here, without hit testing, with no host function given.
    const auto action = button->node->action;
    action();
  }
  // Comparing the whole list also proves that one call launches once and that the earlier taps,
  // which used the same port, added nothing.
  EXPECT_EQ(port->launches(), std::vector<TarnSuiteApp>{TarnSuiteApp::norvik});
}

}  // namespace
}  // namespace tarn
