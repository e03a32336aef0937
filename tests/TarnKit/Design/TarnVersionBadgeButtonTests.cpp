/*
 * Tests a version badge by building it over a temporary application folder, laying out its body
 * with a fixed text measurer and reading texts, identifiers and handlers from the resulting tree.
 * A tree is a snapshot of one body, so after a change of state the button is laid out again before
 * the tree is searched. The fixture owns the bundle and the feedback opener that the buttons use.
 * The last test follows the full cycle of opening, closing and opening again.
 */
#include "TarnKit/Design/TarnVersionBadgeButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnFeedbackButton.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using namespace platform::ui;

// Takes the place of the feedback page and keeps only the kind of each request, in call order, so
// a test can tell both that a tap arrived and what it asked for.
struct CountingOpener final : TarnFeedbackPageOpening {
  void openFeedbackPage(std::string_view, const TarnAppVersion&, TarnFeedbackKind kind, TarnLanguage,
                        const std::optional<std::string>&) override {
    kinds.push_back(std::string(kind.rawValue()));
  }
  std::vector<std::string> kinds;
};

class TarnVersionBadgeButtonTests : public strevio::test::LocalizedTextTest {
 protected:
  void SetUp() override {
    LocalizedTextTest::SetUp();
    // Both files are empty, because only the folder structure matters: the bundle is located from
    // the executable path that the second write returns.
    folder_.write("Norvik.app/Contents/Info.plist", "");
    bundle_ = std::make_unique<platform::Bundle>(
        platform::Bundle::forExecutable(folder_.write("Norvik.app/Contents/MacOS/norvik", "")));
  }
  std::shared_ptr<TarnVersionBadgeButton> make(bool showBuild, bool showFeedback,
                                               TarnLanguage language = TarnLanguage::en,
                                               std::shared_ptr<TarnAppLogger> logger = nullptr,
                                               std::string appName = "Norvik") {
    TarnVersionAndLogsView::Services services;
    // The services get a bare pointer, so bundle_ has to stay alive for as long as a button made
    // here is in use.
    services.bundle = bundle_.get();
    services.pasteboard = std::make_shared<platform::InMemoryPasteboard>();
    services.feedbackOpener = opener_;
    // The version is fixed at 2.4.1 with build 318, from which the expected badge and tooltip
    // texts follow.
    return TarnVersionBadgeButton::make(std::move(appName), {"2.4.1", "318"}, std::move(logger),
                                        TarnProductPalette::deepCobalt, language, showBuild, showFeedback, services);
  }
  LayoutNode lay(const std::shared_ptr<TarnVersionBadgeButton>& button) {
    return ViewLayout(measurer_).layout(button->body(), {400, 100});
  }

  FixedTextMeasurer measurer_;
  // Declared before bundle_, so it is destroyed after the bundle that was built from a path inside
  // it.
  strevio::test::TemporaryDirectory folder_;
  std::unique_ptr<platform::Bundle> bundle_;
  std::shared_ptr<CountingOpener> opener_ = std::make_shared<CountingOpener>();
};

TEST_F(TarnVersionBadgeButtonTests, TheBadgeShowsTheBuildOnlyWhenAskedButTheTooltipAlwaysHoldsIt) {
  const auto plain = make(false, false);
  const LayoutNode tree = lay(plain);
  EXPECT_NE(ViewQuery::findText(tree, "v2.4.1"), nullptr);
  EXPECT_EQ(ViewQuery::findText(tree, "v2.4.1 (318)"), nullptr);
  // The tree is a temporary that ends with this statement, so the found pointer may be compared
  // here but not kept.
  EXPECT_NE(ViewQuery::findText(lay(make(true, false)), "v2.4.1 (318)"), nullptr);
  EXPECT_EQ(plain->tooltip(), "Version v2.4.1 (318) — Click to view Release History & Logs");
  const LayoutNode* badge = ViewQuery::findIdentifier(tree, "versionBadge");
  ASSERT_NE(badge, nullptr);
  // Asks at the centre of the badge's frame, which shows that the tooltip is really attached to
  // the badge and not just returned by tooltip().
  EXPECT_EQ(ViewInteraction(tree).tooltipAt({badge->frame.midX(), badge->frame.midY()}), plain->tooltip());
  EXPECT_FALSE(badge->node->focusable);
  EXPECT_EQ(badge->node->accessibilityRole, "button");
  EXPECT_EQ(make(true, false, TarnLanguage::tr)->tooltip(),
            "Sürüm v2.4.1 (318) — Sürüm Geçmişi ve Logları görmek için tıklayın");
}

TEST_F(TarnVersionBadgeButtonTests, TheFeedbackButtonFollowsTheBadgeOnlyWhenAsked) {
  const LayoutNode alone = lay(make(false, false));
  // The row stays a horizontal stack even with a single child, so the child count alone tells
  // whether the feedback button is there.
  ASSERT_EQ(alone.node->kind, ViewKind::hstack);
  EXPECT_EQ(alone.children.size(), 1u);
  EXPECT_EQ(ViewQuery::findSymbol(alone, TarnFeedbackButton::symbolName), nullptr);

  const LayoutNode both = lay(make(false, true));
  ASSERT_EQ(both.children.size(), 2u);
  EXPECT_EQ(both.node->spacing, 5);
  EXPECT_NE(ViewQuery::findSymbol(both.children[1], TarnFeedbackButton::symbolName), nullptr);
  // The handler may sit on the child itself or on a view inside it, so the tree is searched only
  // when the child has none.
  both.children[1].node->onTap ? both.children[1].node->onTap()
                               : ViewQuery::find(both.children[1], [](const LayoutNode& n) {
                                   return static_cast<bool>(n.node->onTap);
                                 })->node->onTap();
  EXPECT_EQ(opener_->kinds, std::vector<std::string>{"feature"});
}

TEST_F(TarnVersionBadgeButtonTests, WithoutALoggerTheApplicationsSharedLoggerIsTaken) {
  const auto button = make(false, false, TarnLanguage::en, nullptr, "Norvik");
  // Compares pointers, so the very same shared logger must come back and not merely one with the
  // same name.
  EXPECT_EQ(button->logger(), TarnAppLogger::shared("Norvik"));
  // The button has a panel only while it is presented, so this must come before panel() is used.
  button->setPresented(true);
  EXPECT_EQ(button->panel()->logger(), TarnAppLogger::shared("Norvik"));
  auto own = std::make_shared<TarnAppLogger>("Norvik", std::nullopt, 4096, 1, [] { return TarnAppVersion{"1", "1"}; });
  EXPECT_EQ(make(false, false, TarnLanguage::en, own)->logger(), own);
}

TEST_F(TarnVersionBadgeButtonTests, AClickOpensAFreshPanelInASheetAndEscapeClosesIt) {
  const auto button = make(true, false);
  LayoutNode tree = lay(button);
  EXPECT_TRUE(ViewInteraction(tree).presentations().empty());
  const LayoutNode* badge = ViewQuery::findIdentifier(tree, "versionBadge");
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(ViewInteraction(tree).tap({badge->frame.midX(), badge->frame.midY()}));
  EXPECT_TRUE(button->isPresented());
  // This replaces the nodes that badge points into, so badge must not be used from here on.
  tree = lay(button);
  auto shown = ViewInteraction(tree).presentations();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, Presentation::Kind::sheet);
  // The sheet: the panel with its own title row, at least 720 x 560.
  const LayoutNode sheet = ViewLayout(measurer_).layout(View(shown[0].content), {300, 200});
  // Only 300 x 200 was offered, so the sheet reaches this size only by insisting on its own
  // minimum.
  EXPECT_GE(sheet.frame.width(), 720);
  EXPECT_GE(sheet.frame.height(), 560);
  EXPECT_NE(ViewQuery::findText(sheet, "Norvik \u00B7 Version & Logs"), nullptr);
  button->panel()->reloadAll();
  EXPECT_NE(ViewQuery::findText(ViewLayout(measurer_).layout(View(shown[0].content), {800, 900}),
                                "No release log records found for this build."),
            nullptr);

  // A changed filter is forgotten when the sheet opens again.
  button->panel()->selectMinLevel(TarnLogLevel::error);
  const auto firstPanel = button->panel();
  EXPECT_TRUE(ViewInteraction(tree).pressKey("escape"));
  EXPECT_FALSE(button->isPresented());
  EXPECT_EQ(button->panel(), nullptr);
  tree = lay(button);
  EXPECT_TRUE(ViewInteraction(tree).presentations().empty());
  // The second opening goes through the accessibility action instead of a tap, so both routes have
  // to present the sheet.
  ViewQuery::findIdentifier(tree, "versionBadge")->node->accessibilityAction();
  ASSERT_NE(button->panel(), nullptr);
  EXPECT_NE(button->panel(), firstPanel);
  EXPECT_EQ(button->panel()->selectedMinLevel(), TarnLogLevel::debug);

  // The panel's own close button closes the sheet too.
  tree = lay(button);
  const LayoutNode content =
      ViewLayout(measurer_).layout(View(ViewInteraction(tree).presentations()[0].content), {800, 900});
  ViewQuery::findSymbol(content, "xmark.circle.fill");
  // Here the key goes to the sheet's content and not to the button's tree as before, so the
  // content must handle it and pass the closing on to the button.
  EXPECT_TRUE(ViewInteraction(content).pressKey("escape"));
  EXPECT_FALSE(button->isPresented());
}

}  // namespace
}  // namespace tarn
