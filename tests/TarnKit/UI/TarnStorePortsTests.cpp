/*
 * Exercises the ports through which the UI reaches the wallet, the purchases and the model
 * catalog, in two forms. Recording ports log each call and hold awaited ones until the test
 * completes them, and they notify observers at once. Store adapters read live stores and notify
 * through the main queue, after the change has landed and with several changes merged into one
 * call. A test therefore has to drain the queue before it looks at a resumed task or an adapter's
 * observer.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/AppStore/LocalAppStore.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TarnKit/Cloud/TarnAIModelCatalogStore.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnPendingAppleCreditQueue.h"
#include "TarnKit/UI/TarnCreditsAccountStoreAdapter.h"
#include "TarnKit/UI/TarnModelCatalogStoreAdapter.h"
#include "TarnKit/UI/TarnPurchasesStoreAdapter.h"
#include "TarnKit/UI/TarnRecordingCreditsAccountPort.h"
#include "TarnKit/UI/TarnRecordingModelCatalogPort.h"
#include "TarnKit/UI/TarnRecordingPurchasesPort.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/UI/MainQueueDraining.h"

namespace tarn {
namespace {

using test::drainMainQueue;
using CreditsOp = TarnRecordingCreditsAccountPort::Operation;
using PurchasesOp = TarnRecordingPurchasesPort::Operation;

// Gives each test its own home directory and in-memory user defaults, so stored state does not
// leak from one test into the next.
class TarnStorePortsTests : public testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    drainMainQueue();
  }
  void TearDown() override {
    // Queued work may still use the defaults, so it is run off before the in-memory replacement is
    // withdrawn.
    drainMainQueue();
    platform::UserDefaults::replaceStandard(nullptr);
  }

  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
};

TEST_F(TarnStorePortsTests, ARecordedOperationWaitsForTheTestAndReturnsItsResult) {
  TarnRecordingCreditsAccountPort port;
  std::optional<bool> result;
  // The port and the result are coroutine parameters and not lambda captures: the closure is a
  // temporary that dies at the end of this statement, while references passed as parameters stay
  // usable for as long as the locals they name.
  auto task = platform::MainTask::spawn(
      [](TarnRecordingCreditsAccountPort& port, std::optional<bool>& result) -> asio::awaitable<void> {
        result = co_await port.saveManualToken("tok-123");
      }(port, result));
  // The first drain carries the task as far as its co_await, where the call is recorded and the
  // task parks.
  drainMainQueue();
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].operation, CreditsOp::saveManualToken);
  EXPECT_EQ(port.calls()[0].text, "tok-123");
  EXPECT_TRUE(port.calls()[0].completion->isWaiting());
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(task.isFinished());

  port.calls()[0].completion->complete(false);
  drainMainQueue();
  EXPECT_TRUE(task.isFinished());
  // Comparing the optional with false also proves that a value arrived, because an empty optional
  // is not equal to false.
  EXPECT_EQ(result, false);
  EXPECT_FALSE(port.calls()[0].completion->isWaiting());
}

TEST_F(TarnStorePortsTests, ACancelledTaskStopsWaitingWithoutACompletion) {
  TarnRecordingPurchasesPort port;
  bool after = false;
  auto task = platform::MainTask::spawn([](TarnRecordingPurchasesPort& port, bool& after) -> asio::awaitable<void> {
    co_await port.loadProducts();
    after = true;
  }(port, after));
  drainMainQueue();
  ASSERT_EQ(port.count(PurchasesOp::loadProducts), 1u);
  // Cancelling ends the wait itself: the task finishes, the line after its co_await does not run,
  // and the recorded completion stays unfilled.
  task.cancel();
  drainMainQueue();
  EXPECT_TRUE(task.isFinished());
  EXPECT_FALSE(after);
  EXPECT_FALSE(port.calls()[0].completion->isCompleted());
  // A late completion of a call nobody waits for is harmless.
  port.completeAll();
  drainMainQueue();
  EXPECT_FALSE(after);
}

// Plain calls and awaited calls land in one log in call order, and arguments that were left empty
// stay distinguishable from ones that were given.
TEST_F(TarnStorePortsTests, TheRecordingWalletPortKeepsEveryCallWithItsArguments) {
  TarnRecordingCreditsAccountPort port;
  port.startOneClickSignIn();
  port.openTopUpPage(TarnLanguage::tr);
  port.setShowAppleCreditTopUpSheet(true);
  auto task = platform::MainTask::spawn([](TarnRecordingCreditsAccountPort& port) -> asio::awaitable<void> {
    co_await port.refreshIfStale(300);
    const bool saved = co_await port.saveAppBudget(std::string("Lumen"), 50.0, std::nullopt, 5.0);
    // This call appears in the log only if the save returned true, so the expected list also pins
    // what completeAll() hands to a call with a bool result.
    if (saved) co_await port.deleteAppBudget(std::nullopt);
  }(port));
  drainMainQueue();
  // The task makes its next call only after the previous one is released, so three awaited calls
  // need three rounds of completing and draining. One round could not release calls that have not
  // been made yet.
  port.completeAll();
  drainMainQueue();
  port.completeAll();
  drainMainQueue();
  port.completeAll();
  drainMainQueue();
  EXPECT_TRUE(task.isFinished());

  EXPECT_EQ(port.operations(),
            (std::vector<CreditsOp>{CreditsOp::startOneClickSignIn, CreditsOp::openTopUpPage,
                                    CreditsOp::setShowAppleCreditTopUpSheet, CreditsOp::refreshIfStale,
                                    CreditsOp::saveAppBudget, CreditsOp::deleteAppBudget}));
  EXPECT_EQ(port.last(CreditsOp::openTopUpPage)->language, TarnLanguage::tr);
  EXPECT_EQ(port.last(CreditsOp::refreshIfStale)->maxAgeSeconds, 300);
  const auto* save = port.last(CreditsOp::saveAppBudget);
  EXPECT_EQ(save->text, "Lumen");
  EXPECT_EQ(save->dailyLimitCredits, 50.0);
  EXPECT_EQ(save->monthlyLimitCredits, std::nullopt);
  EXPECT_EQ(save->lowBalanceThresholdCredits, 5.0);
  EXPECT_EQ(port.last(CreditsOp::deleteAppBudget)->text, std::nullopt);
  // The setter changes the port's snapshot as well as being logged.
  EXPECT_TRUE(port.snapshot().showAppleCreditTopUpSheet);
  // An operation that was not called gives a null pointer, so look before dereferencing the result
  // of last().
  EXPECT_EQ(port.last(CreditsOp::signOut), nullptr);
}

TEST_F(TarnStorePortsTests, TestPortsCallTheirObserversAtOnceUntilTheObservationEnds) {
  TarnRecordingPurchasesPort port;
  int calls = 0;
  {
    auto observation = port.observe([&] { ++calls; });
    EXPECT_EQ(port.observerCount(), 1u);
    port.update([](TarnPurchasesSnapshot& s) { s.isRestoring = true; });
    // No drain is needed here, unlike with the store adapters further down.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(port.snapshot().isRestoring);
  }
  // Leaving the scope destroyed the observation, and that alone unregisters the observer.
  EXPECT_EQ(port.observerCount(), 0u);
  port.update([](TarnPurchasesSnapshot& s) { s.isRestoring = false; });
  EXPECT_EQ(calls, 1);

  // An observation may outlive its port.
  auto catalog = std::make_unique<TarnRecordingModelCatalogPort>();
  auto late = catalog->observe([] {});
  catalog.reset();
  // Cancelling must cope with the port being gone already; the handle simply becomes inactive.
  late.cancel();
  EXPECT_FALSE(late.isActive());
}

TEST_F(TarnStorePortsTests, APurchasesSnapshotFallsBackToThePacksOwnPrice) {
  TarnPurchasesSnapshot snapshot;
  ASSERT_EQ(snapshot.creditPacks.size(), 4u);
  const TarnAppleCreditPack& starter = snapshot.creditPacks[0];
  EXPECT_EQ(snapshot.displayPrice(starter), "$2.99");
  // Prices are looked up by product id. Once an entry exists it replaces the pack's own price, so
  // the starter pack goes from "$2.99" to "2,99 €".
  snapshot.displayPrices[starter.productId] = "2,99 €";
  EXPECT_EQ(snapshot.displayPrice(starter), "2,99 €");
  EXPECT_FALSE(snapshot.isPurchasing(starter));
  // A single product id records the running purchase, so the starter pack reads as purchasing and
  // its neighbour does not.
  snapshot.purchasingProductId = starter.productId;
  EXPECT_TRUE(snapshot.isPurchasing(starter));
  EXPECT_FALSE(snapshot.isPurchasing(snapshot.creditPacks[1]));
}

TEST_F(TarnStorePortsTests, TheWalletAdapterReadsTheStoreAndReportsChangesAfterTheyLand) {
  auto manager = std::make_shared<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt,
                                                             std::string("http://127.0.0.1:9"));
  auto store = TarnCreditsAccountStore::create(manager);
  TarnCreditsAccountStoreAdapter adapter(store);
  EXPECT_FALSE(adapter.snapshot().isSignedIn);
  EXPECT_EQ(adapter.snapshot().healthStatus, TarnCreditsHealthStatus::disconnected);

  std::vector<bool> seen;
  // The callback reads the snapshot itself, so the list shows the state at delivery time and not
  // at the time of the change.
  auto observation = adapter.observe([&] { seen.push_back(adapter.snapshot().showAppleCreditTopUpSheet); });
  drainMainQueue();
  EXPECT_TRUE(seen.empty());  // subscribing is not a change

  adapter.setShowAppleCreditTopUpSheet(true);
  EXPECT_TRUE(seen.empty());  // never inside the store's assignment
  drainMainQueue();
  EXPECT_EQ(seen, std::vector<bool>{true});

  // Changes in one step come as one call, reading the final state.
  store->showAppleCreditTopUpSheet().set(false);
  store->showAppleCreditTopUpSheet().set(true);
  // Three assignments, false, true, false, produce one entry, and it is the last value. Delivering
  // per assignment would have added three.
  store->showAppleCreditTopUpSheet().set(false);
  drainMainQueue();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  observation.cancel();
  store->showAppleCreditTopUpSheet().set(true);
  drainMainQueue();
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(TarnStorePortsTests, ACancelledObservationGetsNoCallAlreadyQueued) {
  auto manager = std::make_shared<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt,
                                                             std::string("http://127.0.0.1:9"));
  auto store = TarnCreditsAccountStore::create(manager);
  TarnCreditsAccountStoreAdapter adapter(store);
  int calls = 0;
  auto observation = adapter.observe([&] { ++calls; });
  adapter.setShowAppleCreditTopUpSheet(true);
  // The notification is already queued at this point, so cancelling has to stop a pending delivery
  // and not just later changes.
  observation.cancel();
  drainMainQueue();
  EXPECT_EQ(calls, 0);
}

TEST_F(TarnStorePortsTests, ThePurchasesAdapterReadsPacksPricesAndFlags) {
  auto manager = std::make_shared<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt,
                                                             std::string("http://127.0.0.1:9"));
  auto credits = TarnCreditsAccountStore::create(manager);
  auto queue = std::make_shared<TarnPendingAppleCreditQueue>(home_.root().file("billing"), [](const std::string&) {});
  // With no products in the store there are no store prices, which is why each pack below shows
  // its own fallback price.
  auto appStore = std::make_shared<platform::LocalAppStore>(std::vector<platform::AppStoreProduct>{});
  auto store = TarnStoreKitBillingStore::create(manager, credits, queue, appStore);
  TarnPurchasesStoreAdapter adapter(store);

  const TarnPurchasesSnapshot first = adapter.snapshot();
  EXPECT_TRUE(first.isStoreAvailable);
  EXPECT_EQ(first.creditPacks, TarnAppleCreditPack::defaultCatalog());
  for (const auto& pack : first.creditPacks) EXPECT_EQ(first.displayPrice(pack), pack.fallbackDisplayPriceUSD);
  EXPECT_FALSE(first.purchasingProductId.has_value());
  EXPECT_FALSE(first.statusBanner.has_value());

  int calls = 0;
  auto observation = adapter.observe([&] { ++calls; });
  TarnAppleCreditPack only = TarnAppleCreditPack::defaultCatalog()[1];
  // Replacing the four default packs with one is reported as one call, and a fresh snapshot then
  // holds just that pack.
  store->configure({only});
  drainMainQueue();
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(adapter.snapshot().creditPacks.size(), 1u);
  EXPECT_EQ(adapter.snapshot().creditPacks[0].productId, only.productId);
}

// Availability comes from the app store behind the billing store: the local one in the previous
// test reports true, the shared default one here reports false.
TEST_F(TarnStorePortsTests, OnThisSystemsDefaultAppStoreThePurchasesAdapterReportsNoStore) {
  auto manager = std::make_shared<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt,
                                                             std::string("http://127.0.0.1:9"));
  auto store = TarnStoreKitBillingStore::create(
      manager, TarnCreditsAccountStore::create(manager),
      std::make_shared<TarnPendingAppleCreditQueue>(home_.root().file("billing"), [](const std::string&) {}),
      platform::AppStore::shared());
  EXPECT_FALSE(TarnPurchasesStoreAdapter(store).snapshot().isStoreAvailable);
}

TEST_F(TarnStorePortsTests, TheCatalogAdapterReadsTheStoreAndReportsChanges) {
  // Registry, store and adapter are declared in the order they build on each other, so they are
  // destroyed in reverse, with the adapter going first.
  TarnAIModelRegistry registry(home_.root().file("ai"), std::string("http://127.0.0.1:9/models.json"), nullptr);
  TarnAIModelCatalogStore store(registry);
  TarnModelCatalogStoreAdapter adapter(store);
  EXPECT_EQ(adapter.snapshot().document, store.document.value());
  EXPECT_FALSE(adapter.snapshot().isSyncing);

  int calls = 0;
  auto observation = adapter.observe([&] { ++calls; });
  store.isSyncing.set(true);
  drainMainQueue();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(adapter.snapshot().isSyncing);
}

}  // namespace
}  // namespace tarn
