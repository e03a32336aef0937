/*
 * Lays out the credits wallet panel for different store snapshots and checks what it shows, which
 * buttons are there and which store calls they make. Presses go from the laid out tree to a
 * recording store, and updates to that store show up when the panel is laid out again. Link
 * presses are recorded at once, while tests for refreshing and for a changed interface language
 * drain the main queue first. The top-up sheet comes from a counting factory in the fixture, which
 * shows when a sheet is reused and when it is made anew.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/ViewInteraction.h"
#include "TarnKit/Cloud/TarnCreditsDeployment.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnCreditsHeaderPill.h"
#include "TarnKit/UI/TarnCreditsWalletPopover.h"
#include "tests/TarnKit/UI/CreditsViewTesting.h"

namespace tarn {
namespace {

using namespace platform::ui;
using test::CreditsOp;
using test::drainMainQueue;

class TarnCreditsWalletPopoverTests : public test::CreditsViewTest {
 protected:
  std::shared_ptr<TarnCreditsWalletPopover> popover(std::optional<TarnLanguage> language = TarnLanguage::en) {
    return TarnCreditsWalletPopover::make(services(), TarnGlassTokens::accentCyan, language, factory());
  }
  // A stand-in sheet that counts how often it is made and shows the language it was asked for.
  TarnCreditTopUpSheetRequest::Factory factory() {
    // The counter rises when a sheet is requested, not when its content is drawn. The factory
    // captures the fixture itself, so it must not be called after the test ends; the content
    // closure owns a copy of its text.
    return [this](const TarnCreditTopUpSheetRequest& request) {
      ++sheetsMade;
      lastRequest = request;
      const std::string text = "Top-up sheet " + std::string(request.language.rawValue());
      return std::function<View()>([text] { return Text(text); });
    };
  }
  LayoutNode layPanel(const TarnCreditsWalletPopover& p) {
    // Uses the panel's own width, with enough height that the content isn't squeezed.
    return lay(p.body(), TarnCreditsWalletPopover::width, 2000);
  }

  int sheetsMade = 0;
  // Holds the latest request so that a test can call its onClose as the sheet would.
  std::optional<TarnCreditTopUpSheetRequest> lastRequest;
};

// Signed in but without a profile, the panel explains the service instead of showing the balance
// card, yet the account controls are already those of a signed-in user.
TEST_F(TarnCreditsWalletPopoverTests, SignedInWithoutAProfileShowsTheInvitation) {
  store->setSnapshot(signedIn(std::nullopt));
  auto p = popover();
  const LayoutNode root = layPanel(*p);
  EXPECT_TRUE(hasText(root, "Veyra Credits"));
  EXPECT_NE(ViewQuery::findIdentifier(root, "wallet.explanation"), nullptr);
  EXPECT_EQ(ViewQuery::findIdentifier(root, "wallet.card"), nullptr);
  // The sign-in block sees the store signed in: it shows its Switch Account toggle.
  EXPECT_NE(ViewQuery::findIdentifier(root, "auth.switchAccount"), nullptr);
  EXPECT_NE(button(root, "Top Up ↗"), nullptr);
  EXPECT_NE(button(root, "Manage in Portal ↗"), nullptr);
  press(root, button(root, "Top Up ↗"));
  press(root, button(root, "Manage in Portal ↗"));
  // Checked without draining the queue: the two link buttons reach the store within the press
  // itself.
  ASSERT_EQ(store->operations(), (std::vector<CreditsOp>{CreditsOp::openTopUpPage, CreditsOp::openBudgetsPage}));
  EXPECT_EQ(store->calls()[0].language, TarnLanguage::en);
  EXPECT_EQ(root.frame.width(), 352);
}

TEST_F(TarnCreditsWalletPopoverTests, TheBalanceCardShowsCreditsDollarsEmailAndHeld) {
  // One panel serves all the rows, so each layout has to read the store's present snapshot and not
  // values kept from an earlier row.
  auto p = popover();
  struct Case {
    int64_t available, held, unit;
    std::optional<std::string> email;
    std::string balance, dollars;
    std::optional<std::string> heldText;
  };
  // Credits divide by the unit but dollars don't: 1,250,000 is 1,250 credits at 1000 each and 1.25
  // dollars in millionths. With a unit of 0, 1,500 stays 1,500 credits and is worth 0.0015
  // dollars, shown as 0.00. Held 12,000 at 1000 gives 12, and a held amount of zero has no line.
  const std::vector<Case> cases = {
      {1'250'000, 0, 1000, "ada@example.com", "1,250 cr", "≈ $1.25", std::nullopt},
      {1'250'000, 12'000, 1000, "", "1,250 cr", "≈ $1.25", "· Held: 12"},
      {1'500, 1, 0, std::nullopt, "1,500 cr", "≈ $0.00", "· Held: 1"},
      {-5'000'000, 0, 1000, std::nullopt, "0 cr", "≈ $0.00", std::nullopt},
  };
  for (const Case& c : cases) {
    auto prof = profile(c.available, c.unit);
    prof.heldMicros = c.held;
    prof.email = c.email;
    store->setSnapshot(signedIn(prof));
    const LayoutNode root = layPanel(*p);
    const LayoutNode* card = ViewQuery::findIdentifier(root, "wallet.card");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(hasText(*card, c.balance)) << c.balance;
    EXPECT_TRUE(hasText(*card, c.dollars)) << c.dollars;
    // An empty email hides the line just as an absent one does.
    EXPECT_EQ(ViewQuery::findIdentifier(*card, "wallet.email") != nullptr, c.email && !c.email->empty());
    const LayoutNode* held = ViewQuery::findIdentifier(*card, "wallet.held");
    // Stops the test on a mismatch, so heldText is known to have a value when it is dereferenced
    // below.
    ASSERT_EQ(held != nullptr, c.heldText.has_value()) << c.balance;
    if (held) {
      EXPECT_TRUE(hasText(*held, *c.heldText));
    }
  }
}

TEST_F(TarnCreditsWalletPopoverTests, SignedInActionsInOrder) {
  store->setSnapshot(signedIn());
  auto p = popover();
  LayoutNode root = layPanel(*p);
  EXPECT_TRUE(hasText(root, "Veyra Spending"));
  EXPECT_TRUE(hasText(root, "App Spending Caps"));
  // The prefix test keeps the panel's own buttons and leaves out those of the nested sign-in
  // block, such as auth.switchAccount. The header's refresh icon is left out because it isn't part
  // of the action row order being checked.
  const auto buttons = ViewQuery::findAll(root, [](const LayoutNode& n) {
    return n.node->identifier.rfind("wallet.", 0) == 0 && n.node->kind == ViewKind::button &&
           n.node->identifier != "wallet.headerRefresh";
  });
  std::vector<std::string> ids;
  for (const LayoutNode* b : buttons) ids.push_back(b->node->identifier);
  EXPECT_EQ(ids, (std::vector<std::string>{"wallet.topUp", "wallet.portal", "wallet.refresh", "wallet.signOut"}));
  EXPECT_NE(ViewQuery::findIdentifier(root, "auth.switchAccount"), nullptr);
  press(root, button(root, "Top Up ↗"));
  press(root, button(root, "Manage in Portal ↗"));
  press(root, button(root, "Refresh"));
  press(root, button(root, "Sign Out"));
  // Drained so that the calls started by Refresh and Sign Out are recorded before the order is
  // compared.
  drainMainQueue();
  EXPECT_EQ(store->operations(), (std::vector<CreditsOp>{CreditsOp::openTopUpPage, CreditsOp::openBudgetsPage,
                                                         CreditsOp::refresh, CreditsOp::signOut}));
  // Finishes the outstanding calls and runs what they post, so that no work is left waiting at the
  // end of the test.
  store->completeAll();
  drainMainQueue();
}

// A running refresh blocks the header icon and the Refresh button, so a second one can't be
// started from either, while signing out and topping up stay possible.
TEST_F(TarnCreditsWalletPopoverTests, WhileRefreshingTheHeaderSpinsAndBothRefreshControlsWait) {
  auto snapshot = signedIn();
  snapshot.isRefreshing = true;
  store->setSnapshot(snapshot);
  auto p = popover();
  const LayoutNode root = layPanel(*p);
  const LayoutNode* header = ViewQuery::findIdentifier(root, "wallet.headerRefresh");
  ASSERT_NE(header, nullptr);
  EXPECT_FALSE(isEnabled(header));
  EXPECT_EQ(header->node->help, "Refresh");
  EXPECT_NE(ViewQuery::findIdentifier(*header, "busy.mini"), nullptr);
  EXPECT_FALSE(isEnabled(button(root, "Refresh")));
  EXPECT_TRUE(isEnabled(button(root, "Sign Out")));
  EXPECT_TRUE(isEnabled(button(root, "Top Up ↗")));

  // The spinner gives way to the arrow in a new layout. Pressing that icon must cause exactly one
  // refresh, the same store call as the button makes.
  store->update([](auto& s) { s.isRefreshing = false; });
  const LayoutNode idle = layPanel(*p);
  const LayoutNode* icon = ViewQuery::findIdentifier(idle, "wallet.headerRefresh");
  EXPECT_TRUE(isEnabled(icon));
  EXPECT_NE(ViewQuery::findSymbol(*icon, "arrow.clockwise"), nullptr);
  press(idle, icon);
  drainMainQueue();
  EXPECT_EQ(store->count(CreditsOp::refresh), 1u);
  store->completeAll();
  drainMainQueue();
}

// The store stays signed out here while its health changes, which shows that the dot follows the
// health status alone.
TEST_F(TarnCreditsWalletPopoverTests, TheHealthDotFollowsTheStore) {
  auto p = popover();
  for (const auto& [health, token] : std::vector<std::pair<TarnCreditsHealthStatus, std::string>>{
           {TarnCreditsHealthStatus::disconnected, "textMuted"},
           {TarnCreditsHealthStatus::healthy, "success"},
           {TarnCreditsHealthStatus::warning, "warning"},
           {TarnCreditsHealthStatus::critical, "danger"}}) {
    store->update([&](auto& s) { s.healthStatus = health; });
    const LayoutNode root = layPanel(*p);
    const LayoutNode* dot = ViewQuery::findIdentifier(root, "wallet.dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->node->colorToken, token);
    EXPECT_EQ(dot->frame.width(), 8);
  }
}

// On this channel the caption is "Add Credits" and the portal link is gone. The button makes the
// same store call as elsewhere, but the sheet depends on a flag in the snapshot, so pressing alone
// presents nothing until that flag is raised.
TEST_F(TarnCreditsWalletPopoverTests, OnTheAppStoreTheTopUpOpensTheSheetAndClosingLowersTheFlag) {
  auto snapshot = signedIn();
  snapshot.distributionChannel = TarnDistributionChannel::appStore;
  store->setSnapshot(snapshot);
  auto p = popover();
  LayoutNode root = layPanel(*p);
  EXPECT_NE(button(root, "Add Credits"), nullptr);
  EXPECT_EQ(button(root, "Manage in Portal ↗"), nullptr);
  EXPECT_TRUE(ViewInteraction(root).presentations().empty());

  press(root, button(root, "Add Credits"));
  EXPECT_EQ(store->last(CreditsOp::openTopUpPage)->language, TarnLanguage::en);
  // The store raises the flag; the sheet shows over the panel.
  store->update([](auto& s) { s.showAppleCreditTopUpSheet = true; });
  root = layPanel(*p);
  auto shown = ViewInteraction(root).presentations();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, Presentation::Kind::sheet);
  EXPECT_EQ(shown[0].content->text, "Top-up sheet en");
  EXPECT_EQ(sheetsMade, 1);
  ASSERT_TRUE(lastRequest);
  EXPECT_EQ(lastRequest->creditsStore, store);
  // Rebuilding keeps the same sheet.
  root = layPanel(*p);
  // The result is dropped on purpose: asking for the presentations again is what would reveal a
  // second sheet being made.
  ViewInteraction(root).presentations();
  EXPECT_EQ(sheetsMade, 1);

  // Closing from inside the sheet goes through a store call with the flag set to false, and the
  // next layout then presents nothing.
  lastRequest->onClose();
  EXPECT_EQ(store->last(CreditsOp::setShowAppleCreditTopUpSheet)->flag, false);
  root = layPanel(*p);
  EXPECT_TRUE(ViewInteraction(root).presentations().empty());

  // A platform dismissal clears the flag through the binding; the next opening makes a new sheet.
  store->update([](auto& s) { s.showAppleCreditTopUpSheet = true; });
  root = layPanel(*p);
  shown = ViewInteraction(root).presentations();
  ASSERT_EQ(shown.size(), 1u);
  // Closing also let go of the old sheet, so reopening asks the factory a second time.
  EXPECT_EQ(sheetsMade, 2);
  shown[0].dismiss();
  EXPECT_FALSE(store->snapshot().showAppleCreditTopUpSheet);
}

// Signed out on this channel there is neither a top-up nor a portal link, and the divider must go
// too, or it would separate nothing.
TEST_F(TarnCreditsWalletPopoverTests, OnTheAppStoreSignedOutHasNoLinks) {
  store->update([](auto& s) { s.distributionChannel = TarnDistributionChannel::appStore; });
  auto p = popover();
  const LayoutNode root = layPanel(*p);
  EXPECT_EQ(button(root, "Top Up ↗"), nullptr);
  EXPECT_EQ(button(root, "Manage in Portal ↗"), nullptr);
  EXPECT_EQ(ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::divider; }), nullptr);
}

TEST_F(TarnCreditsWalletPopoverTests, TheErrorBoxShowsTheStoresMessageAsPlainText) {
  auto p = popover();
  EXPECT_EQ(ViewQuery::findIdentifier(layPanel(*p), "wallet.error"), nullptr);  // compared to null only
  store->update([](auto& s) { s.lastError = ""; });
  // An empty message counts as no error and must not leave an empty box.
  EXPECT_EQ(ViewQuery::findIdentifier(layPanel(*p), "wallet.error"), nullptr);
  // The tags and the entities must appear exactly as written. The 200 letters without a space
  // can't fit on one line, so the text has to break even inside a word.
  const std::string message = "<span foreground=\"red\">Gateway</span> said &lt;no&gt; " + std::string(200, 'x');
  store->update([&](auto& s) { s.lastError = message; });
  const LayoutNode root = layPanel(*p);
  const LayoutNode* box = ViewQuery::findIdentifier(root, "wallet.error");
  ASSERT_NE(box, nullptr);
  const LayoutNode* text = ViewQuery::findText(*box, message);
  ASSERT_NE(text, nullptr);
  EXPECT_GT(text->lines.size(), 1u);  // wraps inside the box
  // The box takes the panel's full width less 28 for the margins, 324, and the long message must
  // not widen it.
  EXPECT_EQ(box->frame.width(), 352 - 28);
  EXPECT_NE(ViewQuery::findSymbol(*box, "exclamationmark.triangle.fill"), nullptr);
  // Below everything else.
  EXPECT_EQ(ViewQuery::texts(root).back(), message);
}

TEST_F(TarnCreditsWalletPopoverTests, ComingOnScreenAsksForAStaleRefresh) {
  auto p = popover();
  const LayoutNode root = layPanel(*p);
  // Asserted first, since calling an empty handler would end in an exception instead of a clear
  // failure.
  ASSERT_TRUE(root.node->onAppear);
  root.node->onAppear();
  drainMainQueue();
  ASSERT_EQ(store->count(CreditsOp::refreshIfStale), 1u);
  EXPECT_EQ(store->last(CreditsOp::refreshIfStale)->maxAgeSeconds, 300);
  // Going away ends the request without waiting for the store.
  root.node->onDisappear();
  drainMainQueue();
  EXPECT_FALSE(store->last(CreditsOp::refreshIfStale)->completion->isWaiting());
}

TEST_F(TarnCreditsWalletPopoverTests, ATurkishOverrideReachesEveryBlock) {
  auto snapshot = signedIn();
  // A held amount is needed for the "Bloke" line to appear, as zero hides it.
  snapshot.profile->heldMicros = 2000;
  store->setSnapshot(snapshot);
  auto p = popover(TarnLanguage::tr);
  const LayoutNode root = layPanel(*p);
  for (const char* text : {"Veyra Kredisi", "Bloke", "Kredi Yükle ↗", "Portalda Yönet ↗", "Yenile", "Çıkış", "1.250 kr",
                           "Veyra Harcaması", "Uygulama Harcama Limitleri", "Hesap Değiştir"}) {
    // Matches parts of texts, because some of the words sit inside a longer line, as the held
    // label does beside its amount.
    bool found = false;
    for (const auto& t : ViewQuery::texts(root)) found = found || t.find(text) != std::string::npos;
    EXPECT_TRUE(found) << text;
  }
  // The nested blocks must receive the override too, or they would go on in the interface
  // language.
  EXPECT_EQ(p->authBlock().language(), TarnLanguage::tr);
  EXPECT_EQ(p->budgetEditor().language(), TarnLanguage::tr);
}

TEST_F(TarnCreditsWalletPopoverTests, WithoutAnOverrideItFollowsTheInterfaceLanguage) {
  auto p = popover(std::nullopt);
  EXPECT_TRUE(hasText(layPanel(*p), "Veyra Credits"));
  TarnLanguage::setCurrent(TarnLanguage::tr);
  // Setting the language only queues the notice: the revision stays 0 until the main queue runs
  // and then becomes 1.
  EXPECT_EQ(p->uiState().languageRevision().value(), 0);
  drainMainQueue();
  EXPECT_EQ(p->uiState().languageRevision().value(), 1);
  const LayoutNode root = layPanel(*p);
  EXPECT_TRUE(hasText(root, "Veyra Kredisi"));
  EXPECT_EQ(p->authBlock().language(), TarnLanguage::tr);
}

TEST_F(TarnCreditsWalletPopoverTests, EveryStoreChangeIsSeen) {
  auto p = popover();
  const int64_t before = p->storeChangeCount();
  store->update([](auto& s) { s.isRefreshing = true; });
  store->update([](auto& s) { s.isRefreshing = false; });
  // Two updates in a row count as two, even though the second restores the first value; they
  // aren't merged.
  EXPECT_EQ(p->storeChangeCount(), before + 2);
  std::weak_ptr<TarnCreditsWalletPopover> weak = p;
  p.reset();
  // Dropping the last outside reference must destroy the panel, which fails if a callback or the
  // store's observer holds it strongly. The observer count then shows that it also unsubscribed.
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(store->observerCount(), 0u);
}

}  // namespace
}  // namespace tarn
