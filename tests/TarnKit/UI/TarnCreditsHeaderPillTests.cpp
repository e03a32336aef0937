/*
 * Drives the credits header pill against a controllable store, checking its label, tooltip, dot,
 * border and warning sign, plus the popover it opens. The usual path is to put a snapshot in the
 * store, lay out the pill's body and query the resulting tree by identifier. A laid out tree is a
 * picture of one moment, so tests that change state lay the body out again. Language changes and
 * the on-screen refresh arrive through the main queue, which has to be drained before their
 * effects are checked.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/ViewInteraction.h"
#include "TarnKit/Cloud/TarnCreditsDeployment.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnCreditsHeaderPill.h"
#include "tests/TarnKit/UI/CreditsViewTesting.h"

namespace tarn {
namespace {

using namespace platform::ui;
using test::CreditsOp;
using test::drainMainQueue;

class TarnCreditsHeaderPillTests : public test::CreditsViewTest {
 protected:
  // The default pins English, so texts don't depend on the interface language. Passing
  // std::nullopt makes the pill follow TarnLanguage's current value instead.
  std::shared_ptr<TarnCreditsHeaderPill> pill(std::optional<TarnLanguage> language = TarnLanguage::en) {
    return TarnCreditsHeaderPill::make(services(), TarnGlassTokens::accentCyan, language);
  }
  static std::string token(const LayoutNode& root, std::string_view id) {
    const LayoutNode* node = ViewQuery::findIdentifier(root, id);
    return node ? node->node->colorToken : "<none>";
  }
  // Expected texts are built from the deployment's own host, so they stay right if that default
  // changes.
  const std::string& host = TarnCreditsDeployment::defaultPortalHost();
};

TEST_F(TarnCreditsHeaderPillTests, SignedOutReadsCreditsAndInvitesToConnect) {
  auto p = pill();
  const LayoutNode root = lay(p->body());
  EXPECT_TRUE(hasText(root, "Credits"));
  EXPECT_EQ(token(root, "pill.dot"), "textMuted");
  EXPECT_EQ(token(root, "pill.warning"), "<none>");
  EXPECT_EQ(token(root, "pill.border"), "borderSubtle");
  EXPECT_EQ(root.node->help, "Connect your " + host + " shared credits wallet");
  const auto turkish = pill(TarnLanguage::tr);
  const LayoutNode tr = lay(turkish->body());
  EXPECT_TRUE(hasText(tr, "Kredi"));
  EXPECT_EQ(tr.node->help, host + " ortak kredi cüzdanınızı bağlayın");
}

// Being signed in and having a profile are separate states. With no profile the label and tooltip
// stay those of the invitation, while the dot already follows the health status.
TEST_F(TarnCreditsHeaderPillTests, SignedInBeforeTheProfileArrives) {
  auto snapshot = signedIn(std::nullopt);
  snapshot.budgetWarnings = {{"budget", "warning", std::nullopt, "Near"}};
  snapshot.healthStatus = TarnCreditsHealthStatus::healthy;
  store->setSnapshot(snapshot);
  auto p = pill();
  const LayoutNode root = lay(p->body());
  EXPECT_TRUE(hasText(root, "Credits"));
  EXPECT_EQ(root.node->help, "Connect your " + host + " shared credits wallet");
  EXPECT_EQ(token(root, "pill.dot"), "success");
  // The warnings alone raise the sign while signed in.
  EXPECT_EQ(token(root, "pill.warning"), "warning");
}

// The dot and border follow health alone, whereas the sign has more than one trigger. In the
// second row a low balance raises the sign although health is healthy, and the dot stays "success"
// and the border "borderSubtle".
TEST_F(TarnCreditsHeaderPillTests, HealthColoursAndTheWarningSign) {
  struct Case {
    TarnCreditsHealthStatus health;
    bool lowBalance;
    std::string dot, sign, border;
    platform::GraphicsColor borderColor;
  };
  const std::vector<Case> cases = {
      {TarnCreditsHealthStatus::healthy, false, "success", "<none>", "borderSubtle", TarnGlassTokens::borderSubtle},
      {TarnCreditsHealthStatus::healthy, true, "success", "warning", "borderSubtle", TarnGlassTokens::borderSubtle},
      {TarnCreditsHealthStatus::warning, false, "warning", "warning", "warning",
       TarnGlassTokens::warning.withAlpha(0.55)},
      {TarnCreditsHealthStatus::critical, false, "danger", "danger", "danger", TarnGlassTokens::danger.withAlpha(0.65)},
  };
  for (const Case& c : cases) {
    auto snapshot = signedIn();
    snapshot.healthStatus = c.health;
    // Needs the profile that signedIn() supplies by default; signedIn(std::nullopt) would leave
    // nothing to dereference.
    snapshot.profile->lowBalance = c.lowBalance;
    store->setSnapshot(snapshot);
    auto p = pill();
    const LayoutNode root = lay(p->body());
    EXPECT_EQ(token(root, "pill.dot"), c.dot);
    EXPECT_EQ(token(root, "pill.warning"), c.sign);
    EXPECT_EQ(token(root, "pill.border"), c.border);
    // The tree carries the token's name and borderColor the actual colour with its alpha, so both
    // are checked for the same health value.
    EXPECT_EQ(TarnCreditsHeaderPill::borderColor(c.health), c.borderColor);
  }
  // Signed out, nothing raises the sign.
  TarnCreditsAccountSnapshot out;
  out.healthStatus = TarnCreditsHealthStatus::critical;
  out.budgetWarnings = {{"budget", "critical", std::nullopt, "x"}};
  EXPECT_FALSE(TarnCreditsHeaderPill::showsWarning(out));
}

TEST_F(TarnCreditsHeaderPillTests, LabelAndTooltipWithABalance) {
  auto p = pill();
  auto snapshot = signedIn(profile(1'250'000, 0));
  EXPECT_EQ(p->pillLabel(snapshot), "1,250,000 cr");  // a unit of 0 counts as 1
  snapshot = signedIn();
  // The default profile reads 1,250 where the one above read 1,250,000: the same amount divided by
  // a unit of 1000 instead of 1.
  EXPECT_EQ(p->pillLabel(snapshot), "1,250 cr");
  EXPECT_EQ(p->tooltipText(snapshot), "1,250 cr · ada@example.com");
  // The host takes the place of the email both when it is absent and when it is an empty string.
  snapshot.profile->email.reset();
  EXPECT_EQ(p->tooltipText(snapshot), "1,250 cr · " + host);
  snapshot.profile->email = "";
  EXPECT_EQ(p->tooltipText(snapshot), "1,250 cr · " + host);
  // Two warnings show that the tooltip takes the first in the list, even though the second is
  // critical. The tags must come through literally, not as markup.
  snapshot.budgetWarnings = {{"a", "warning", std::nullopt, "First <i>one</i>"},
                             {"b", "critical", std::nullopt, "Second"}};
  EXPECT_EQ(p->tooltipText(snapshot), "1,250 cr · " + host + " — First <i>one</i>");
  EXPECT_EQ(pill(TarnLanguage::tr)->pillLabel(signedIn()), "1.250 kr");

  store->setSnapshot(snapshot);
  const LayoutNode root = lay(p->body());
  const LayoutNode* label = ViewQuery::findIdentifier(root, "pill.label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->node->text, "1,250 cr");
  EXPECT_EQ(label->font.size, 11.5);
  EXPECT_TRUE(label->font.monospacedDigits);
  EXPECT_EQ(label->lines.size(), 1u);
  EXPECT_EQ(root.node->help, "1,250 cr · " + host + " — First <i>one</i>");
}

TEST_F(TarnCreditsHeaderPillTests, AClickOpensAFreshPopoverInAConcreteLanguage) {
  // With no override the panel still has to receive a definite language: the one current when it
  // opens, here English.
  auto p = pill(std::nullopt);
  LayoutNode root = lay(p->body());
  press(root, ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::button; }));
  EXPECT_TRUE(p->uiState().isPopoverPresented);
  // The popover belongs to the new tree; the one laid out before the press does not show it.
  root = lay(p->body());
  auto shown = ViewInteraction(root).presentations();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, Presentation::Kind::popover);
  EXPECT_EQ(shown[0].edge, Presentation::Edge::bottom);
  ASSERT_NE(p->popover(), nullptr);
  EXPECT_EQ(p->popover()->viewLanguage(), TarnLanguage::en);
  EXPECT_EQ(p->popover()->authBlock().language(), TarnLanguage::en);
  const LayoutNode panel = lay(View(shown[0].content), 352, 2000);
  EXPECT_TRUE(hasText(panel, "Veyra Credits"));
  // Kept for comparison with the panel of the second opening, which must be a different object.
  auto first = p->popover();

  // The platform closes it (a click outside): the flag falls, the panel goes.
  shown[0].dismiss();
  EXPECT_FALSE(p->uiState().isPopoverPresented);
  EXPECT_EQ(p->popover(), nullptr);
  // The next opening builds a new panel, now in the current language.
  TarnLanguage::setCurrent(TarnLanguage::tr);
  drainMainQueue();
  // Toggling opens here because the dismissal lowered the flag; the second toggle below closes and
  // drops the panel again.
  p->togglePopover();
  root = lay(p->body());
  shown = ViewInteraction(root).presentations();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_NE(p->popover(), nullptr);
  EXPECT_NE(p->popover(), first);
  EXPECT_EQ(p->popover()->viewLanguage(), TarnLanguage::tr);
  p->togglePopover();
  EXPECT_EQ(p->popover(), nullptr);
}

TEST_F(TarnCreditsHeaderPillTests, ComingOnScreenAsksForAStaleRefreshThatEndsWithThePill) {
  auto p = pill();
  const LayoutNode root = lay(p->body());
  // The handler is called by hand, and the store sees the request once the queue has run.
  root.node->onAppear();
  drainMainQueue();
  ASSERT_EQ(store->count(CreditsOp::refreshIfStale), 1u);
  EXPECT_EQ(store->last(CreditsOp::refreshIfStale)->maxAgeSeconds, 300);
  EXPECT_TRUE(store->last(CreditsOp::refreshIfStale)->completion->isWaiting());
  // The laid out tree is still in scope here, so the request must end with the pill even though
  // the view tree outlives it.
  p.reset();
  drainMainQueue();
  EXPECT_FALSE(store->last(CreditsOp::refreshIfStale)->completion->isWaiting());
}

TEST_F(TarnCreditsHeaderPillTests, ALanguageChangeRebuildsTheTextsWithoutAStoreChange) {
  auto p = pill(std::nullopt);
  EXPECT_TRUE(hasText(lay(p->body()), "Credits"));
  // Taken as a baseline, so that the language change can be shown to leave the store counter alone
  // while a real store update adds exactly one.
  const int64_t changes = p->storeChangeCount();
  TarnLanguage::setCurrent(TarnLanguage::tr);
  drainMainQueue();
  EXPECT_EQ(p->uiState().languageRevision().value(), 1);
  const LayoutNode root = lay(p->body());
  EXPECT_TRUE(hasText(root, "Kredi"));
  EXPECT_EQ(root.node->help, host + " ortak kredi cüzdanınızı bağlayın");
  EXPECT_EQ(p->storeChangeCount(), changes);
  store->update([](auto& s) { s.isRefreshing = true; });
  EXPECT_EQ(p->storeChangeCount(), changes + 1);
}

// The pill is offered 40 by 40, too little for its label. It must grow past the offer instead of
// wrapping or cutting the balance: 123,456,789,000 at 1000 per credit gives 123,456,789.
TEST_F(TarnCreditsHeaderPillTests, ThePillKeepsItsNaturalWidth) {
  store->setSnapshot(signedIn(profile(123'456'789'000)));
  auto p = pill();
  const LayoutNode narrow = lay(p->body(), 40, 40);
  const LayoutNode* label = ViewQuery::findIdentifier(narrow, "pill.label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->lines.size(), 1u);
  EXPECT_EQ(label->lines[0], "123,456,789 cr");
  EXPECT_GT(narrow.frame.width(), 40);
}

}  // namespace
}  // namespace tarn
