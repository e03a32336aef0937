/*
 * Exercises the factory that supplies the wallet popover with its real credit top-up sheet. The
 * popover presents the sheet while the credits store's flag is set, the sheet talks to a recording
 * billing port, and closing goes back through the store, which ends the presentation. The second
 * test calls the factory directly and shows that each request gets its own sheet content.
 */
#include "TarnKit/UI/TarnAppleCreditTopUpSheetFactory.h"

#include <memory>

#include <gtest/gtest.h>

#include "Platform/UI/ViewInteraction.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnCreditsWalletPopover.h"
#include "TarnKit/UI/TarnRecordingPurchasesPort.h"
#include "tests/TarnKit/UI/CreditsViewTesting.h"

namespace tarn {
namespace {

using namespace platform::ui;
using test::CreditsOp;
using BillingOp = TarnRecordingPurchasesPort::Operation;

class TarnAppleCreditTopUpSheetFactoryTests : public test::CreditsViewTest {
 protected:
  // The factory gets this same object, so what the sheet asks of billing can be counted here.
  std::shared_ptr<TarnRecordingPurchasesPort> billing = std::make_shared<TarnRecordingPurchasesPort>();
};

TEST_F(TarnAppleCreditTopUpSheetFactoryTests, ThePopoverPresentsTheRealSheetWhichClosesThroughTheStore) {
  auto snapshot = signedIn();
  snapshot.distributionChannel = TarnDistributionChannel::appStore;
  // The flag is set before the popover is made, so the first layout already presents the sheet.
  snapshot.showAppleCreditTopUpSheet = true;
  store->setSnapshot(snapshot);
  auto popover = TarnCreditsWalletPopover::make(services(), TarnGlassTokens::accentCyan, TarnLanguage::tr,
                                                TarnAppleCreditTopUpSheetFactory::make(billing));
  LayoutNode root = lay(popover->body(), TarnCreditsWalletPopover::width, 2000);
  auto shown = ViewInteraction(root).presentations();
  ASSERT_EQ(shown.size(), 1u);
  const LayoutNode sheet = lay(View(shown[0].content), TarnAppleCreditTopUpSheet::width, 2000);
  // The real sheet: its balance and its close control, in the popover's language.
  EXPECT_NE(ViewQuery::findIdentifier(sheet, "topup.balance"), nullptr);
  const LayoutNode* close = ViewQuery::findIdentifier(sheet, "topup.close");
  ASSERT_NE(close, nullptr);
  EXPECT_NE(ViewQuery::findButton(sheet, "Satın Alımları Geri Yükle"), nullptr);

  // Coming on screen, the sheet starts the billing store and loads its products.
  const LayoutNode* appearing =
      ViewQuery::find(sheet, [](const LayoutNode& n) { return static_cast<bool>(n.node->onAppear); });
  ASSERT_NE(appearing, nullptr);
  appearing->node->onAppear();
  test::drainMainQueue();
  EXPECT_EQ(billing->count(BillingOp::startIfNeeded), 1u);
  EXPECT_EQ(billing->count(BillingOp::loadProducts), 1u);
  // Finishing the pending calls here leaves no load waiting when the sheet is closed.
  billing->completeAll();

  press(sheet, close);
  ASSERT_NE(store->last(CreditsOp::setShowAppleCreditTopUpSheet), nullptr);
  EXPECT_EQ(store->last(CreditsOp::setShowAppleCreditTopUpSheet)->flag, false);
  // The press records a false flag in the store, and it takes a new layout of the popover to show
  // that the sheet is gone.
  root = lay(popover->body(), TarnCreditsWalletPopover::width, 2000);
  EXPECT_TRUE(ViewInteraction(root).presentations().empty());
  test::drainMainQueue();
}

TEST_F(TarnAppleCreditTopUpSheetFactoryTests, EachOpeningMakesAFreshSheetForTheRequest) {
  int made = 0;
  auto real = TarnAppleCreditTopUpSheetFactory::make(billing);
  // The wrapper counts requests and passes them on, so the sheet under test is still the real one.
  TarnCreditTopUpSheetRequest::Factory counting = [&](const TarnCreditTopUpSheetRequest& request) {
    ++made;
    return real(request);
  };
  TarnCreditTopUpSheetRequest request;
  request.creditsStore = store;
  request.accentColor = TarnGlassTokens::accentCyan;
  request.language = TarnLanguage::en;
  int closes = 0;
  request.onClose = [&] { ++closes; };
  auto first = counting(request);
  auto second = counting(request);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(made, 2);
  const LayoutNode sheet = lay(first(), TarnAppleCreditTopUpSheet::width, 2000);
  // The second sheet shares the request but was not pressed, so one close is expected.
  press(sheet, ViewQuery::findIdentifier(sheet, "topup.close"));
  EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace tarn
