/*
 * Drives the credit store from purchase to credited wallet, with a local App Store, a fake billing
 * gateway on a local HTTP server and a real queue file. A verified transaction is queued, sent to
 * the gateway, then finished and taken off the queue; a failure along the way leaves it for a
 * later reconciliation. The tests watch this through the status banners, the gateway's ledger, the
 * finished ids and the queue. Store work runs on the main queue, so a test must serve that queue
 * before it checks results. Each fixture test runs in English and in Turkish.
 */
#include "TarnKit/Cloud/TarnStoreKitBillingStore.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/AppStore/LocalAppStore.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Files/FileIO.h"
#include "TarnKit/Cloud/TarnDistributionChannel.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/Cloud/FakeAppleBillingGateway.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using platform::AppStoreProduct;
using platform::LocalAppStore;
using Outcome = platform::AppStorePurchaseResult::Outcome;

// Names each expected message once, so a test can state which banner it wants without depending on
// the language it runs in.
enum class Banner {
  connectFirst,
  contacting,
  packNotActive,
  purchaseFailed,
  cancelled,
  awaitingApproval,
  unexpectedState,
  signatureFailed,
  verifying,
  credited,
  alreadyCredited,
  queuedForRetry,
  delivered,
  pricesFailed,
  restoring,
  restoreFailed,
  syncComplete,
};

struct Texts {
  TarnLanguage language;
  std::map<Banner, std::string> text;
};

// <n> stands for the number or product id inserted.
const std::vector<Texts>& textTable() {
  // The position in this table is the test parameter: 0 is English and 1 is Turkish. Both rows
  // need an entry for each banner a test asks for, since the lookup throws on an absent key.
  static const std::vector<Texts> table = {
      {TarnLanguage::en,
       {{Banner::connectFirst, "Connect your Veyra account first so your credits sync across all your devices."},
        {Banner::contacting, "Contacting App Store for <n> credits…"},
        {Banner::packNotActive, "This credit pack is not yet active in App Store Connect (<n>)."},
        {Banner::purchaseFailed, "Credit purchase failed."},
        {Banner::cancelled, "Purchase cancelled."},
        {Banner::awaitingApproval,
         "Purchase is awaiting approval (Ask to Buy). Credits will arrive automatically once approved."},
        {Banner::unexpectedState, "Unexpected App Store purchase state."},
        {Banner::signatureFailed, "Apple transaction signature failed verification."},
        {Banner::verifying, "Verifying Apple receipt & crediting shared wallet…"},
        {Banner::credited, "✓ Added +<n> credits to your Veyra wallet!"},
        {Banner::alreadyCredited, "✓ Purchase already credited to your wallet."},
        {Banner::queuedForRetry, "Apple payment received — delivery queued for automatic retry."},
        {Banner::delivered, "✓ Delivered <n> pending App Store credit purchase(s)."},
        {Banner::pricesFailed, "Could not load live App Store prices."},
        {Banner::restoring, "Restoring App Store purchases…"},
        {Banner::restoreFailed, "Could not restore purchases."},
        {Banner::syncComplete, "✓ App Store sync complete — no pending items."}}},
      {TarnLanguage::tr,
       {{Banner::connectFirst,
         "Kredilerinizin tüm cihazlarınızda senkronize olması için önce Veyra hesabınızı bağlayın."},
        {Banner::contacting, "<n> kredi için App Store ile iletişim kuruluyor…"},
        {Banner::packNotActive, "Bu kredi paketi henüz App Store Connect üzerinde aktif değil (<n>)."},
        {Banner::purchaseFailed, "Kredi satın alma başarısız oldu."},
        {Banner::cancelled, "Satın alma iptal edildi."},
        {Banner::awaitingApproval, "Satın alma onayı bekleniyor. Onaylandığında kredileriniz otomatik eklenecektir."},
        {Banner::unexpectedState, "Beklenmeyen App Store satın alma durumu."},
        {Banner::signatureFailed, "Apple işlem imzası doğrulanamadı."},
        {Banner::verifying, "Apple makbuzu doğrulanıyor ve ortak cüzdana işleniyor…"},
        {Banner::credited, "✓ Veyra cüzdanınıza +<n> kredi eklendi!"},
        {Banner::alreadyCredited, "✓ Satın alma zaten cüzdanınıza işlenmiş."},
        {Banner::queuedForRetry, "Apple ödemeniz alındı — kredi aktarımı otomatik yeniden deneme kuyruğuna alındı."},
        {Banner::delivered, "✓ Bekleyen <n> App Store kredi satın alımı hesabınıza işlendi."},
        {Banner::pricesFailed, "Güncel App Store fiyatları yüklenemedi."},
        {Banner::restoring, "App Store satın alımları geri yükleniyor…"},
        {Banner::restoreFailed, "Satın alımlar geri yüklenemedi."},
        {Banner::syncComplete, "✓ App Store eşitlemesi tamamlandı — bekleyen işlem yok."}}},
  };
  return table;
}

// The music product is on sale here but is no credit pack, which lets a test deliver an update
// that must not reach the gateway.
std::vector<AppStoreProduct> storeProducts() {
  // The 25000 pack is not on sale in this store.
  return {{"com.veyra.credits.pack.2000", "€2,99"},
          {"com.veyra.credits.pack.5000", "€5,99"},
          {"com.veyra.credits.pack.10000", "€11,99"},
          {"com.veyra.music.pro", "€9,99"}};
}

// Indexes 0, 1 and 2 are the packs of 2000, 5000 and 10000 credits. Index 3 is in the catalog but
// not sold by the local store, so it serves the cases without a live price.
const TarnAppleCreditPack& pack(std::size_t index) { return TarnAppleCreditPack::defaultCatalog().at(index); }

// Holds one complete setup per test, with its own home folder, defaults, server and store. The
// parameter selects the row of the text table.
class BillingStoreTests : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    // The defaults and the channel are process-wide, so they are replaced before anything is built
    // and put back in TearDown. Otherwise one test would set the language or channel of the next.
    platform::UserDefaults::replaceStandard(defaults_);
    // Calls that take no language argument, such as loadProducts, also show a banner, and the
    // tests expect it in the language stored here.
    defaults_->set(TarnLanguage::defaultsKey, std::string(texts().language == TarnLanguage::tr ? "tr" : "en"));
    TarnDistributionChannel::setRuntimeOverride(TarnDistributionChannel::appStore);
    ::unsetenv("VEYRA_API_URL");
    manager_ = std::make_shared<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt, server_.baseURL());
    credits_ = TarnCreditsAccountStore::create(manager_);
    queue_ = std::make_shared<TarnPendingAppleCreditQueue>(home_.root().file("billing"),
                                                           [this](const std::string& m) { warnings_.push_back(m); });
    store_ = TarnStoreKitBillingStore::create(manager_, credits_, queue_, appStore_);
    // An empty banner means that none is shown and is skipped, so the list holds just the shown
    // ones in order. That is why some tests can demand that it stays empty.
    subscription_ = TarnCreditsAccountStore::subscribe<std::optional<TarnBillingActionStatus>>(
        store_->statusBanner(), [this](const std::optional<TarnBillingActionStatus>& banner) {
          if (banner) banners_.push_back(*banner);
        });
  }
  void TearDown() override {
    // The callback writes into this fixture, so it is cut off first. The store is released next,
    // and the main queue is served briefly so that work already posted can run before the global
    // settings are reset.
    subscription_.cancel();
    store_.reset();
    strevio::test::serveMainQueueFor(20ms);
    TarnDistributionChannel::setRuntimeOverride(std::nullopt);
    platform::UserDefaults::replaceStandard(nullptr);
  }

  const Texts& texts() const { return textTable()[GetParam()]; }
  TarnLanguage language() const { return texts().language; }
  // Puts the number or product id in place of the first <n>, which is three characters long. A
  // text without the mark is returned unchanged.
  std::string text(Banner banner, const std::string& inserted = "") const {
    std::string out = texts().text.at(banner);
    const auto at = out.find("<n>");
    if (at != std::string::npos) out.replace(at, 3, inserted);
    return out;
  }

  // The token is the one the fake gateway was built with, so the refresh can load a profile. Tests
  // read that profile later without checking that it exists, so they must sign in first.
  void signIn() {
    manager_->saveToken("token-1");
    run(credits_->refresh());
    ASSERT_TRUE(credits_->profile().value());
  }
  // Blocks until the task has ended while serving the main queue, so the checks after it see the
  // finished state.
  void run(asio::awaitable<void> task) { platform::MainQueue::runUntilComplete(std::move(task)); }

  std::vector<std::string> headlines() const {
    std::vector<std::string> out;
    for (const auto& banner : banners_) out.push_back(banner.headline);
    return out;
  }
  // At least one banner must have been shown before this is called.
  const TarnBillingActionStatus& last() const { return banners_.back(); }
  // Success here means that nothing went wrong so far, so running banners carry it too. Only a
  // banner that is not running tells how an action ended.
  static void expectShape(const TarnBillingActionStatus& banner, bool running, bool success) {
    EXPECT_EQ(banner.isRunning, running) << banner.headline;
    EXPECT_EQ(banner.isSuccess, success) << banner.headline;
  }

  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  strevio::test::FakeHttpServer server_;
  std::shared_ptr<LocalAppStore> appStore_ = std::make_shared<LocalAppStore>(storeProducts());
  // Built from the server and from the App Store's public key, so both must be declared above it:
  // members are initialised in the order of declaration.
  test::FakeAppleBillingGateway gateway_{server_, appStore_->publicKeyPEM(), "token-1", "user-42"};
  std::shared_ptr<TarnCreditsAccountManager> manager_;
  std::shared_ptr<TarnCreditsAccountStore> credits_;
  std::shared_ptr<TarnPendingAppleCreditQueue> queue_;
  std::shared_ptr<TarnStoreKitBillingStore> store_;
  platform::Published<std::optional<TarnBillingActionStatus>>::Subscription subscription_;
  std::vector<TarnBillingActionStatus> banners_;
  std::vector<std::string> warnings_;
};

TEST_P(BillingStoreTests, APurchaseIsQueuedVerifiedCreditedFinishedAndRemoved) {
  signIn();
  std::vector<std::string> queuedWhenAsked;
  // The hook runs while the gateway handles a verify request. Finding the receipt in the queue at
  // that moment proves that it was stored before the request was sent, so a crash during the
  // request would not lose a paid purchase.
  gateway_.onVerify([&](const std::string& id) {
    for (const auto& receipt : queue_->all())
      if (receipt.transactionId == id) queuedWhenAsked.push_back(id);
  });
  run(store_->loadProducts());
  EXPECT_EQ(store_->displayPrice(pack(1)), "€5,99");
  // This pack is not sold by the store, so the price falls back to the one in the catalog.
  EXPECT_EQ(store_->displayPrice(pack(3)), "$27.99");

  run(store_->purchaseCreditPack(pack(1), language()));
  ASSERT_EQ(gateway_.ledger().size(), 1u);
  const std::string id = gateway_.ledger().begin()->first;
  EXPECT_EQ(queuedWhenAsked, std::vector<std::string>{id});
  // The ledger keys ids as text and the store uses numbers, hence the conversion. The list also
  // shows that the transaction was finished exactly once.
  EXPECT_EQ(appStore_->finishedTransactionIds(), std::vector<uint64_t>{std::stoull(id)});
  EXPECT_TRUE(queue_->all().empty());
  EXPECT_TRUE(store_->pendingReceipts().value().empty());
  EXPECT_EQ(store_->purchasingProductId().value(), std::nullopt);
  EXPECT_EQ(headlines(), (std::vector<std::string>{text(Banner::contacting, "5000"), text(Banner::verifying),
                                                   text(Banner::credited, "5000")}));
  expectShape(banners_[0], true, true);
  expectShape(banners_[1], true, true);
  expectShape(last(), false, true);
  EXPECT_EQ(last().detail, std::nullopt);
  // One credit is 1000 micros, so 5000 credits make 5'000'000.
  EXPECT_EQ(credits_->profile().value()->availableMicros, 5'000'000);
  EXPECT_EQ(gateway_.refused(), 0);
}

TEST_P(BillingStoreTests, ThePurchaseCarriesTheAccountTokenOfTheSignedInUser) {
  signIn();
  run(store_->purchaseCreditPack(pack(0), language()));
  // The token is derived from the user id alone, so the test can compute the same value and
  // compare it with what the gateway received.
  const auto expected = TarnCreditsAccountManager::deterministicAppAccountToken("user-42");
  ASSERT_TRUE(expected);
  // The gateway refuses a request whose token differs from the signed one.
  EXPECT_EQ(gateway_.refused(), 0);
  EXPECT_EQ(gateway_.lastAccountToken(), expected->uuidString());
}

TEST_P(BillingStoreTests, AnUnverifiedTransactionIsNeverQueuedCreditedOrFinished) {
  signIn();
  // The purchase itself goes through, but the transaction it returns fails the signature check, so
  // the store has to stop before queueing it.
  appStore_->forgeNextTransaction();
  run(store_->purchaseCreditPack(pack(0), language()));
  EXPECT_EQ(last().headline, text(Banner::signatureFailed));
  expectShape(last(), false, false);
  // Through the listener and the reconciliation too.
  store_->startIfNeeded(false);
  // Both conditions are needed: the listener must be up before the update is delivered, and the
  // start-up pass must be over so that it cannot be confused with the pass run below.
  ASSERT_TRUE(strevio::test::serveMainQueueUntil(
      [&] { return !store_->isReconcilingPending().value() && store_->isListening(); }));
  appStore_->deliverUpdate(pack(0).productId, std::nullopt, /*forged=*/true);
  // A refused update leaves nothing to wait for, so the queue is served for a fixed time to give a
  // wrong reaction the chance to happen.
  strevio::test::serveMainQueueFor(100ms);
  run(store_->reconcilePendingCreditReceipts(language()));
  EXPECT_EQ(gateway_.verifyCalls(), 0);
  EXPECT_TRUE(gateway_.ledger().empty());
  EXPECT_TRUE(appStore_->finishedTransactionIds().empty());
  // The queue creates its file at the first write, so an absent file shows that no receipt was
  // stored even for a moment.
  EXPECT_FALSE(platform::FileIO::exists(queue_->filePath()));
  // The purchase and the delivered update both stay unfinished, because finishing would tell the
  // App Store that they had been handled.
  EXPECT_EQ(appStore_->unfinished().size(), 2u);
}

TEST_P(BillingStoreTests, AGatewayFailureKeepsTheReceiptAndTheNextReconciliationDeliversIt) {
  signIn();
  // The failure can be set before the purchase because the local store gives its first transaction
  // the id 2000000001.
  gateway_.failTransaction(std::to_string(2000000001), true);
  run(store_->purchaseCreditPack(pack(0), language()));
  EXPECT_EQ(last().headline, text(Banner::queuedForRetry));
  expectShape(last(), false, false);
  EXPECT_EQ(last().detail, "HTTP 503: gateway busy");
  ASSERT_EQ(store_->pendingReceipts().value().size(), 1u);
  // The failed attempt raised the count from 0 to 1, and the published list shows it without
  // another reconciliation.
  EXPECT_EQ(store_->pendingReceipts().value()[0].retryCount, 1);
  EXPECT_EQ(store_->pendingReceipts().value()[0].lastError, "HTTP 503: gateway busy");
  // The transaction may be finished only after the credits have arrived. Finished too early, it
  // would no longer be listed by the store, and the queue file would be the only record of the
  // payment.
  EXPECT_TRUE(appStore_->finishedTransactionIds().empty());

  gateway_.failTransaction(std::to_string(2000000001), false);
  run(store_->reconcilePendingCreditReceipts(language()));
  EXPECT_EQ(appStore_->finishedTransactionIds(), std::vector<uint64_t>{2000000001});
  EXPECT_TRUE(queue_->all().empty());
  // The transaction was still unfinished in the store, so the pass ends with the crediting banner
  // for this one purchase. Receipts known only to the queue end with a count of deliveries
  // instead.
  EXPECT_EQ(last().headline, text(Banner::credited, "2000"));
  EXPECT_FALSE(store_->isReconcilingPending().value());
}

TEST_P(BillingStoreTests, ReconcilingThreeReceiptsOfWhichOneFails) {
  signIn();
  std::vector<TarnPendingAppleCreditReceipt> receipts;
  // Makes one receipt for each of the packs of 2000, 5000 and 10000 credits; the last one is set
  // to fail further down.
  for (int i = 0; i < 3; ++i) {
    const auto minted = appStore_->addUnfinished(pack(static_cast<std::size_t>(i)).productId, std::nullopt);
    appStore_->finish(minted.verifiedTransaction->id);  // no longer listed: only the queue knows them
    const auto& t = *minted.verifiedTransaction;
    TarnPendingAppleCreditReceipt receipt{std::to_string(t.id),
                                          std::to_string(t.originalID),
                                          t.productID,
                                          t.appBundleID,
                                          t.environment,
                                          minted.jwsRepresentation,
                                          std::nullopt,
                                          platform::Date::now(),
                                          0,
                                          std::nullopt};
    queue_->enqueue(receipt);
    receipts.push_back(receipt);
  }
  gateway_.failTransaction(receipts[2].transactionId, true);
  run(store_->reconcilePendingCreditReceipts(language()));
  // One failure does not stop the pass or turn the banner into an error: it reports the two
  // receipts that went through.
  EXPECT_EQ(last().headline, text(Banner::delivered, "2"));
  expectShape(last(), false, true);
  const auto left = queue_->all();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].transactionId, receipts[2].transactionId);
  EXPECT_EQ(left[0].retryCount, 1);
  // The published list is read again after the pass, so it shows the raised retry count and not
  // the state from before.
  EXPECT_EQ(store_->pendingReceipts().value(), left);
  // 2000 and 5000 credits at 1000 micros each make 7'000'000; the failed pack of 10000 adds
  // nothing.
  EXPECT_EQ(credits_->profile().value()->availableMicros, 7'000'000);
}

TEST_P(BillingStoreTests, AQueuedReceiptThatDiffersFromItsSignatureIsRefusedAndNeverCredited) {
  signIn();
  const auto minted = appStore_->addUnfinished(pack(0).productId, std::nullopt);
  const auto forged = appStore_->addUnfinished(pack(0).productId, std::nullopt, /*forged=*/true);
  // Once finished, the genuine transaction is no longer listed by the store, so the pass meets it
  // only through the altered receipt in the queue.
  appStore_->finish(minted.verifiedTransaction->id);
  const auto& t = *minted.verifiedTransaction;
  // A bigger pack written into the file beside a signature for the small one.
  TarnPendingAppleCreditReceipt raised{std::to_string(t.id),
                                       std::to_string(t.originalID),
                                       pack(3).productId,
                                       t.appBundleID,
                                       t.environment,
                                       minted.jwsRepresentation,
                                       std::nullopt,
                                       platform::Date::now(),
                                       0,
                                       std::nullopt};
  // The second receipt names the small pack again, but its signature is a forged one. The two
  // receipts thus cover a genuine signature with altered fields and plausible fields with a bad
  // signature.
  TarnPendingAppleCreditReceipt foreign = raised;
  foreign.transactionId = "2000000002";
  foreign.productId = pack(0).productId;
  foreign.signedTransactionJWS = forged.jwsRepresentation;
  queue_->enqueue(raised);
  queue_->enqueue(foreign);
  run(store_->reconcilePendingCreditReceipts(language()));
  // Both receipts do reach the gateway and are turned down there. The store keeps them with the
  // error noted and shows no banner, since nothing was delivered.
  EXPECT_EQ(gateway_.refused(), 2);
  EXPECT_TRUE(gateway_.ledger().empty());
  const auto left = queue_->all();
  ASSERT_EQ(left.size(), 2u);
  for (const auto& receipt : left) {
    EXPECT_EQ(receipt.retryCount, 1);
    // Tests the start of the error text. An absent error becomes an empty text and fails the check
    // instead of throwing.
    EXPECT_EQ(receipt.lastError.value_or("").rfind("HTTP 422: refused", 0), 0u);
  }
  EXPECT_TRUE(banners_.empty());
}

TEST_P(BillingStoreTests, WithoutATokenNothingIsBoughtOrSent) {
  // No sign-in has taken place, so the store must stop at the missing token, before it asks the
  // App Store for anything.
  run(store_->purchaseCreditPack(pack(0), language()));
  EXPECT_EQ(headlines(), std::vector<std::string>{text(Banner::connectFirst)});
  expectShape(last(), false, false);
  EXPECT_EQ(appStore_->purchaseCalls(), 0);
  EXPECT_EQ(store_->purchasingProductId().value(), std::nullopt);
  // The field values are never examined, because without a token the pass does not send the
  // receipt.
  queue_->enqueue(
      TarnPendingAppleCreditReceipt{"1", "1", "p", "b", "e", "j", std::nullopt, platform::Date(0), 0, std::nullopt});
  run(store_->reconcilePendingCreditReceipts(language()));
  // The count still stems from the purchase attempt: a reconciliation without a token says
  // nothing, yet it publishes the waiting receipt.
  EXPECT_EQ(banners_.size(), 1u);
  EXPECT_EQ(store_->pendingReceipts().value().size(), 1u);
  EXPECT_EQ(gateway_.verifyCalls(), 0);
}

TEST_P(BillingStoreTests, PurchaseOutcomesAndStoreFailuresShowTheirBanners) {
  signIn();
  // This pack has no product in the store, so the banner names the product id, and the purchasing
  // mark must be cleared on this early way out too.
  run(store_->purchaseCreditPack(pack(3), language()));
  EXPECT_EQ(last().headline, text(Banner::packNotActive, pack(3).productId));
  expectShape(last(), false, false);
  EXPECT_EQ(store_->purchasingProductId().value(), std::nullopt);

  struct Row {
    Outcome outcome;
    Banner banner;
    bool success;
  };
  // Cancelling and waiting for approval are ordinary endings and count as success; only a state
  // the store does not know is shown as a failure.
  for (const Row& row :
       {Row{Outcome::userCancelled, Banner::cancelled, true}, Row{Outcome::pending, Banner::awaitingApproval, true},
        Row{Outcome::unknown, Banner::unexpectedState, false}}) {
    appStore_->setNextPurchaseOutcome(row.outcome);
    run(store_->purchaseCreditPack(pack(0), language()));
    EXPECT_EQ(last().headline, text(row.banner));
    expectShape(last(), false, row.success);
  }
  appStore_->failNext(LocalAppStore::Operation::purchase, "card declined");
  run(store_->purchaseCreditPack(pack(0), language()));
  EXPECT_EQ(last().headline, text(Banner::purchaseFailed));
  EXPECT_EQ(last().detail, "card declined");

  // A new store has no products yet, so its purchase must fetch them first. The failed fetch is
  // reported as a failed purchase, with the App Store's own text as the detail.
  auto fresh = TarnStoreKitBillingStore::create(manager_, credits_, queue_, appStore_);
  appStore_->failNext(LocalAppStore::Operation::products, "no network");
  run(fresh->purchaseCreditPack(pack(0), language()));
  EXPECT_EQ(fresh->statusBanner().value()->headline, text(Banner::purchaseFailed));
  EXPECT_EQ(fresh->statusBanner().value()->detail, "no network");

  appStore_->failNext(LocalAppStore::Operation::products, "no network");
  run(store_->loadProducts());
  EXPECT_EQ(last().headline, text(Banner::pricesFailed));
  EXPECT_EQ(last().detail, "no network");
  EXPECT_EQ(store_->displayPrice(pack(0)), "€2,99");  // loaded earlier, kept
  EXPECT_TRUE(gateway_.ledger().empty());
}

TEST_P(BillingStoreTests, AnUpdateIsCreditedAndAReceiptTheGatewayKnowsIsDelivered) {
  signIn();
  int reconciliationsEnded = -1;  // the current value is told first
  // Subscribing reports the current false at once and lifts the counter from -1 to 0, so a value
  // of 1 means that a pass has really ended.
  const auto watch = TarnCreditsAccountStore::subscribe<bool>(store_->isReconcilingPending(), [&](const bool& on) {
    if (!on) ++reconciliationsEnded;
  });
  store_->startIfNeeded(true);
  // Let the start-up pass end first: a pass that met the update among the unfinished transactions
  // would credit it too (the gateway would then call it already credited).
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return reconciliationsEnded >= 1; }));
  const auto update = appStore_->deliverUpdate(pack(1).productId, std::nullopt);
  // Waits for the finished transaction and for the closing banner, in whichever order they come. A
  // running banner does not count, as the verifying one is shown before the credit arrives.
  ASSERT_TRUE(strevio::test::serveMainQueueUntil(
      [&] { return !appStore_->finishedTransactionIds().empty() && !banners_.empty() && !last().isRunning; }));
  EXPECT_EQ(last().headline, text(Banner::credited, "5000"));

  // Not a credit pack: finished, never sent.
  const int calls = gateway_.verifyCalls();
  appStore_->deliverUpdate("com.veyra.music.pro", std::nullopt);
  // The second finished id is the music product. The store has to finish it although it sends
  // nothing, or it would stay among the unfinished transactions.
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return appStore_->finishedTransactionIds().size() == 2; }));
  EXPECT_EQ(gateway_.verifyCalls(), calls);

  // The gateway has this transaction already.
  const auto& t = *update.verifiedTransaction;
  // Puts the credited transaction back into the queue, as if the app had stopped after crediting
  // but before removing the receipt.
  queue_->enqueue(TarnPendingAppleCreditReceipt{std::to_string(t.id), std::to_string(t.originalID), t.productID,
                                                t.appBundleID, t.environment, update.jwsRepresentation, std::nullopt,
                                                platform::Date::now(), 0, std::nullopt});
  run(store_->reconcilePendingCreditReceipts(language()));
  // A receipt the gateway already knows counts as delivered and leaves the queue. The ledger keeps
  // its single entry, so sending it twice credits it once.
  EXPECT_EQ(last().headline, text(Banner::delivered, "1"));
  EXPECT_TRUE(queue_->all().empty());
  EXPECT_EQ(gateway_.ledger().size(), 1u);
}

TEST_P(BillingStoreTests, AnUnfinishedTransactionThatWasCreditedElsewhereIsFinished) {
  signIn();
  const auto minted = appStore_->addUnfinished(pack(0).productId, std::nullopt);
  const auto& t = *minted.verifiedTransaction;
  const TarnPendingAppleCreditReceipt receipt{std::to_string(t.id),
                                              std::to_string(t.originalID),
                                              t.productID,
                                              t.appBundleID,
                                              t.environment,
                                              minted.jwsRepresentation,
                                              std::nullopt,
                                              platform::Date::now(),
                                              0,
                                              std::nullopt};
  // Redeeming through the manager goes around the store, so the gateway has the credit while the
  // transaction stays unfinished and unqueued.
  ASSERT_TRUE(manager_->redeemAppleStoreKitPurchase(receipt.makeVerificationRequest(), std::nullopt).verified());
  run(store_->reconcilePendingCreditReceipts(language()));
  // The gateway answers that it has this transaction, so the banner must not announce added
  // credits. The transaction is still finished, or each later pass would send it again.
  EXPECT_EQ(last().headline, text(Banner::alreadyCredited));
  expectShape(last(), false, true);
  EXPECT_EQ(appStore_->finishedTransactionIds(), std::vector<uint64_t>{t.id});
  EXPECT_TRUE(queue_->all().empty());
  EXPECT_EQ(gateway_.ledger().size(), 1u);
  // 2000 credits at 1000 micros each, counted once although the receipt was sent twice.
  EXPECT_EQ(credits_->profile().value()->availableMicros, 2'000'000);
}

TEST_P(BillingStoreTests, RestoreSyncsAndEndsWithTheSyncBanner) {
  signIn();
  appStore_->failNext(LocalAppStore::Operation::sync, "offline");
  run(store_->restorePurchases(language()));
  // A failed sync ends the restore, so the failure banner is the last one and no sync message
  // follows it.
  EXPECT_EQ(headlines(), (std::vector<std::string>{text(Banner::restoring), text(Banner::restoreFailed)}));
  EXPECT_EQ(last().detail, "offline");
  expectShape(banners_[0], true, true);
  // The restoring mark is cleared after a failure as well; otherwise it would still be set when
  // the next restore starts.
  EXPECT_FALSE(store_->isRestoring().value());

  banners_.clear();
  run(store_->restorePurchases(language()));
  EXPECT_EQ(headlines(), (std::vector<std::string>{text(Banner::restoring), text(Banner::syncComplete)}));
  expectShape(last(), false, true);

  // A restore that delivers something keeps the crediting banner.
  banners_.clear();
  appStore_->addUnfinished(pack(2).productId, std::nullopt);
  run(store_->restorePurchases(language()));
  EXPECT_EQ(last().headline, text(Banner::credited, "10000"));
  // The failed sync counts as a call too, which makes three restores and three calls.
  EXPECT_EQ(appStore_->syncCalls(), 3);
}

TEST_P(BillingStoreTests, CreditedCountsAreRoundedHalfAwayFromZeroAndTheBalanceIsHandedOver) {
  signIn();
  struct Row {
    std::string reply;
    std::string shown;
  };
  // The number shown is the credited micros divided by the unit: 2500 / 1000 = 2.5 becomes 3, and
  // -2.5 becomes -3. A unit of 0 gives the same result as a unit of 1 and must not divide by zero.
  // The largest 64-bit value has to come out digit for digit, which a detour through double would
  // not manage.
  const std::vector<Row> rows = {
      {R"({"credited_micros":5000000,"credit_unit_micros":1000})", "5000"},
      {R"({"credited_micros":2500,"credit_unit_micros":1000})", "3"},
      {R"({"credited_micros":-2500,"credit_unit_micros":1000})", "-3"},
      {R"({"credited_micros":7,"credit_unit_micros":0})", "7"},
      {R"({"credited_micros":7,"credit_unit_micros":1})", "7"},
      {R"({"credited_micros":9223372036854775807,"credit_unit_micros":1})", "9223372036854775807"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reply);
    // The scripted reply takes the place of the gateway's own. It has no "verified" field, and the
    // purchase still counts as credited.
    server_.script("POST", "/v1/billing/apple/verify", {200, row.reply, {}});
    run(store_->purchaseCreditPack(pack(0), language()));
    EXPECT_EQ(last().headline, text(Banner::credited, row.shown));
  }
  // Records each balance that is published, because the refresh after the purchase replaces the
  // handed-over one and a look at the final profile would miss it.
  std::vector<int64_t> balances;
  auto watch = TarnCreditsAccountStore::subscribe<std::optional<TarnCreditAccountProfile>>(
      credits_->profile(), [&](const std::optional<TarnCreditAccountProfile>& profile) {
        if (profile) balances.push_back(profile->availableMicros);
      });
  server_.script("POST", "/v1/billing/apple/verify",
                 {200, R"({"credited_micros":1000,"available_micros":2500500,"credit_unit_micros":1000})", {}});
  run(store_->purchaseCreditPack(pack(0), language()));
  // 2.5005 dollars handed over, then the refresh reads the gateway's own profile.
  EXPECT_NE(std::find(balances.begin(), balances.end(), 2'500'500), balances.end());
  EXPECT_TRUE(queue_->all().empty());
}

TEST_P(BillingStoreTests, AReplyThatConfirmsNothingKeepsTheReceiptWithThe422Text) {
  signIn();
  // The server answers with status 200, so the 422 in the expected text does not come from the
  // wire: the client makes it up for a reply that denies the verification.
  server_.script("POST", "/v1/billing/apple/verify", {200, R"({"verified":false})", {}});
  run(store_->purchaseCreditPack(pack(0), language()));
  EXPECT_EQ(last().headline, text(Banner::queuedForRetry));
  EXPECT_EQ(last().detail, "HTTP 422: Server did not confirm receipt verification.");
  const auto left = queue_->all();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].retryCount, 1);
  EXPECT_EQ(left[0].lastError, "HTTP 422: Server did not confirm receipt verification.");
  EXPECT_TRUE(appStore_->finishedTransactionIds().empty());

  // The second pass: a reply that confirms nothing changes nothing and sets no banner.
  appStore_->finish(2000000001);
  // The transaction has just been finished, so the next pass finds the receipt only in the queue,
  // and the banners counted here must not grow.
  const auto before = banners_.size();
  run(store_->reconcilePendingCreditReceipts(language()));
  // The whole receipts are compared, so the retry count has to stay at 1. A refusal or an error
  // from the gateway would have raised it.
  EXPECT_EQ(queue_->all(), left);
  EXPECT_EQ(banners_.size(), before);
}

TEST_P(BillingStoreTests, OnePurchaseAtATimeAndAnEmptyReconciliationIsSilent) {
  signIn();
  // Both purchases are spawned before the main queue is served, so the second one starts while the
  // first is still under way. It must return without asking the App Store, and only one call is
  // counted.
  auto first = platform::MainTask::spawn(store_->purchaseCreditPack(pack(0), language()));
  auto second = platform::MainTask::spawn(store_->purchaseCreditPack(pack(1), language()));
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return first.isFinished() && second.isFinished(); }));
  EXPECT_EQ(appStore_->purchaseCalls(), 1);
  EXPECT_EQ(gateway_.ledger().size(), 1u);

  banners_.clear();
  // With nothing queued and nothing unfinished the pass shows no banner, so a routine check does
  // not disturb the user.
  run(store_->reconcilePendingCreditReceipts(language()));
  EXPECT_TRUE(banners_.empty());
  EXPECT_TRUE(store_->pendingReceipts().value().empty());
  EXPECT_FALSE(store_->isReconcilingPending().value());
}

// The values are positions in the text table, so a further language needs both a row there and a
// value here.
INSTANTIATE_TEST_SUITE_P(Languages, BillingStoreTests, ::testing::Values(0u, 1u));

TEST(TarnStoreKitBillingStoreTests, ConfigureSortsStablyAndStartIsGatedByTheChannel) {
  strevio::test::ScopedHome home;
  TarnDistributionChannel::setRuntimeOverride(TarnDistributionChannel::directWeb);
  // Nothing listens on the closed port, so requests fail and no gateway is needed for this test.
  auto manager = std::make_shared<TarnCreditsAccountManager>(
      home.root().file("veyra"), std::nullopt,
      "http://127.0.0.1:" + std::to_string(strevio::test::FakeHttpServer::closedPort()));
  auto appStore = std::make_shared<LocalAppStore>(storeProducts());
  auto store =
      TarnStoreKitBillingStore::create(manager, TarnCreditsAccountStore::create(manager),
                                       std::make_shared<TarnPendingAppleCreditQueue>(home.root().file("b")), appStore);
  EXPECT_EQ(store->creditPacks().value(), TarnAppleCreditPack::defaultCatalog());
  auto a = pack(0), b = pack(1), c = pack(2);
  a.sortOrder = 5;
  b.sortOrder = 5;
  c.sortOrder = 1;
  // The first two share the sort order 5 and must keep the order in which they were passed; the
  // third has 1 and moves to the front.
  store->configure({a, b, c});
  EXPECT_EQ(store->creditPacks().value(), (std::vector<TarnAppleCreditPack>{c, a, b}));
  // With false the start obeys the channel, and the direct web channel does not allow it. With
  // true it starts in spite of the channel, and a second call must do no harm.
  store->startIfNeeded(false);
  EXPECT_FALSE(store->isListening());
  store->startIfNeeded(true);
  store->startIfNeeded(true);
  EXPECT_TRUE(store->isListening());
  strevio::test::serveMainQueueFor(50ms);
  // A store that is gone stops listening: the update stays unfinished and nothing is asked.
  std::weak_ptr<TarnStoreKitBillingStore> weak = store;
  // Drops the test's own reference. The listener must not hold the store itself, or the weak
  // pointer would never expire.
  store.reset();
  // The start-up passes hold the store until their requests to the closed port have failed.
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return weak.expired(); }));
  appStore->deliverUpdate(pack(0).productId, std::nullopt);
  strevio::test::serveMainQueueFor(50ms);
  EXPECT_TRUE(appStore->finishedTransactionIds().empty());
  EXPECT_EQ(appStore->unfinished().size(), 1u);
  // The override is process-wide, and this test has no fixture to put it back.
  TarnDistributionChannel::setRuntimeOverride(std::nullopt);
}

}  // namespace
}  // namespace tarn
