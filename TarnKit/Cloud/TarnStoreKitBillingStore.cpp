/*
 * Sells credit packs through the App Store and sees to it that paid ones reach the gateway.
 * Transactions come from a purchase, from the update listener or from the list of unfinished ones,
 * and all three lead to verifyAndRedeemCreditTransaction. It queues the receipt on disk, sends it,
 * and finishes the transaction and removes the receipt only after a confirming reply. What stays
 * queued is sent again by reconcilePendingCreditReceipts. Blocking calls run on a worker, and the
 * coroutines change flags and observable values between them.
 */
#include "TarnKit/Cloud/TarnStoreKitBillingStore.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Date.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnDistributionChannel.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

// The description of a failure as the banner's second line shows it.
std::string describe(const std::exception_ptr& error) {
  // Handlers are tried in order, so the two specific types must stand before std::exception, which
  // would take an error derived from it and lose the tailored text.
  try {
    std::rethrow_exception(error);
  } catch (const TarnCreditsError& e) {
    return e.errorDescription();
  } catch (const platform::AppStoreError& e) {
    return e.localizedDescription();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error.";
  }
}

// Halves away from zero, clamped into the 64-bit range.
int64_t roundedCredits(double credits) {
  // Converting NaN or an out-of-range double to an integer is undefined, so these cases are
  // settled before the cast.
  if (std::isnan(credits)) return 0;
  const double rounded = std::round(credits);
  // As a double this literal is 2^63, one more than the largest int64_t, so ">=" catches the first
  // value that no longer fits.
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

// Wraps an object that someone else owns: the empty deleter means that the last pointer destroys
// nothing. The object must therefore outlive every copy, as the process-wide instances passed
// below are meant to.
template <typename T>
std::shared_ptr<T> unowned(T& object) {
  return std::shared_ptr<T>(&object, [](T*) {});
}

}  // namespace

TarnStoreKitBillingStore& TarnStoreKitBillingStore::shared() {
  static const std::shared_ptr<TarnStoreKitBillingStore> store =
      create(unowned(TarnCreditsAccountManager::shared()), unowned(TarnCreditsAccountStore::shared()),
             TarnPendingAppleCreditQueue::sharedPointer(), platform::AppStore::shared());
  return *store;
}

// The store has to be owned by a shared_ptr, because startIfNeeded and receiveUpdate take
// weak_from_this, which is empty for an object made in another way. Their tasks would then end at
// once.
std::shared_ptr<TarnStoreKitBillingStore> TarnStoreKitBillingStore::create(
    std::shared_ptr<TarnCreditsAccountManager> accountManager, std::shared_ptr<TarnCreditsAccountStore> creditsStore,
    std::shared_ptr<TarnPendingAppleCreditQueue> pendingQueue, std::shared_ptr<platform::AppStore> appStore) {
  return std::make_shared<TarnStoreKitBillingStore>(std::move(accountManager), std::move(creditsStore),
                                                    std::move(pendingQueue), std::move(appStore));
}

TarnStoreKitBillingStore::TarnStoreKitBillingStore(std::shared_ptr<TarnCreditsAccountManager> accountManager,
                                                   std::shared_ptr<TarnCreditsAccountStore> creditsStore,
                                                   std::shared_ptr<TarnPendingAppleCreditQueue> pendingQueue,
                                                   std::shared_ptr<platform::AppStore> appStore)
    : creditPacks_(TarnAppleCreditPack::defaultCatalog()),
      accountManager_(std::move(accountManager)),
      creditsStore_(std::move(creditsStore)),
      pendingQueue_(std::move(pendingQueue)),
      appStore_(std::move(appStore)) {}

// Dropping the subscription ends the listener.
TarnStoreKitBillingStore::~TarnStoreKitBillingStore() = default;

void TarnStoreKitBillingStore::showBanner(Shape shape, std::string headline, std::optional<std::string> detail) {
  TarnBillingActionStatus status;
  // An action under way counts as running and successful, a completed one only as successful, a
  // failed one as neither.
  status.isRunning = shape == Shape::underWay;
  status.isSuccess = shape != Shape::failed;
  status.headline = std::move(headline);
  status.detail = std::move(detail);
  status.timestamp = platform::Date::now();
  statusBanner_.set(std::move(status));
}

// Returns a copy, so a coroutine can keep the ids over its awaits even if configure replaces the
// packs meanwhile.
std::vector<std::string> TarnStoreKitBillingStore::packProductIds() const {
  std::vector<std::string> ids;
  for (const auto& pack : creditPacks_.value()) ids.push_back(pack.productId);
  return ids;
}

bool TarnStoreKitBillingStore::isPackProduct(const std::vector<std::string>& ids, const std::string& productId) const {
  return std::find(ids.begin(), ids.end(), productId) != ids.end();
}

void TarnStoreKitBillingStore::handOverBalance(const TarnApplePurchaseVerificationResponse& reply) {
  creditsStore_->applyLiveBillingBalance(reply.availableUSD(), reply.availableCredits());
}

void TarnStoreKitBillingStore::configure(std::vector<TarnAppleCreditPack> packs) {
  // A stable sort keeps packs with an equal sortOrder in the order they were given.
  std::stable_sort(packs.begin(), packs.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
  creditPacks_.set(std::move(packs));
}

std::string TarnStoreKitBillingStore::displayPrice(const TarnAppleCreditPack& pack) const {
  const auto& prices = localizedPricesByProductId_.value();
  const auto found = prices.find(pack.productId);
  // Until a live price has been loaded for the product, the pack's built-in dollar price is shown.
  return found != prices.end() ? found->second : pack.fallbackDisplayPriceUSD;
}

// MARK: - Start and the listener

void TarnStoreKitBillingStore::startIfNeeded(bool forceEnable) {
  if (!forceEnable && !TarnDistributionChannel::current().usesAppleStoreKitBilling()) return;
  std::weak_ptr<TarnStoreKitBillingStore> weak = weak_from_this();
  // The listener is set up once, while the start-up pass below runs on every call. The callback
  // holds the store weakly: the store owns the subscription, and a strong pointer would keep both
  // alive for good.
  if (!updatesSubscription_) {
    updatesSubscription_ = appStore_->observeUpdates([weak](const platform::AppStoreVerificationResult& result) {
      // The callback only posts to the main queue, so pendingUpdates_ and drainingUpdates_ are
      // touched there and need no lock.
      platform::MainQueue::post([weak, result] {
        if (auto store = weak.lock()) store->receiveUpdate(result);
      });
    });
  }
  (void)platform::MainTask::spawn(startUpPass(weak));
}

asio::awaitable<void> TarnStoreKitBillingStore::startUpPass(std::weak_ptr<TarnStoreKitBillingStore> weak) {
  // This strong pointer keeps the store alive over both awaits; a store that went away before the
  // task began leaves nothing to do.
  auto store = weak.lock();
  if (!store) co_return;
  co_await store->refreshPendingReceipts();
  co_await store->reconcilePendingCreditReceipts(TarnLanguage::current());
}

void TarnStoreKitBillingStore::receiveUpdate(platform::AppStoreVerificationResult result) {
  pendingUpdates_.push_back(std::move(result));
  // One drain loop runs at a time and takes updates in order of arrival. An update that comes in
  // while it waits is only appended, and the running loop picks it up.
  if (drainingUpdates_) return;
  drainingUpdates_ = true;
  (void)platform::MainTask::spawn(drainUpdates(weak_from_this()));
}

asio::awaitable<void> TarnStoreKitBillingStore::drainUpdates(std::weak_ptr<TarnStoreKitBillingStore> weak) {
  while (true) {
    // A store that is gone stops the listener before the next update.
    auto store = weak.lock();
    if (!store) co_return;
    if (store->pendingUpdates_.empty()) {
      // Nothing is awaited between the empty test and this line, so no update can slip in and be
      // left without a loop.
      store->drainingUpdates_ = false;
      co_return;
    }
    // Taken out of the queue before the await, because new updates may be appended while this one
    // is handled.
    platform::AppStoreVerificationResult next = std::move(store->pendingUpdates_.front());
    store->pendingUpdates_.pop_front();
    co_await store->handleStoreKitUpdate(std::move(next));
  }
}

asio::awaitable<void> TarnStoreKitBillingStore::handleStoreKitUpdate(platform::AppStoreVerificationResult result) {
  // Three cases follow: an unverified result is dropped, a credit pack is credited, and another
  // verified product is only finished, so that it does not stay open in the app store.
  const auto ids = packProductIds();
  if (!result.isVerified()) co_return;  // never finished, never credited
  if (isPackProduct(ids, result.verifiedTransaction->productID)) {
    co_await verifyAndRedeemCreditTransaction(std::move(result), TarnLanguage::current());
    co_return;
  }
  auto store = appStore_;
  const uint64_t id = result.verifiedTransaction->id;
  // The closure holds its own shared pointer and the id by value, so the worker never reaches into
  // this object.
  auto finish = [store, id] { store->finish(id); };
  try {
    co_await platform::runOnWorker(std::move(finish));
  } catch (const std::exception&) {
    // Not ours to credit; a finish that fails is offered again by the app store.
  }
}

// MARK: - Crediting one transaction

asio::awaitable<void> TarnStoreKitBillingStore::verifyAndRedeemCreditTransaction(
    platform::AppStoreVerificationResult result, TarnLanguage language) {
  // An unverified result ends here with a banner: it is neither queued nor sent nor finished.
  if (!result.isVerified()) {
    showBanner(Shape::failed, tarnText("Apple transaction signature failed verification.",
                                       "Apple işlem imzası doğrulanamadı.", language));
    co_return;
  }
  const platform::AppStoreTransaction transaction = *result.verifiedTransaction;
  TarnPendingAppleCreditReceipt receipt;
  // The decimal text of the id is the key under which the queue later finds, updates and removes
  // this receipt.
  receipt.transactionId = std::to_string(transaction.id);
  receipt.originalTransactionId = std::to_string(transaction.originalID);
  receipt.productId = transaction.productID;
  receipt.bundleId = transaction.appBundleID;
  receipt.environment = transaction.environment;
  receipt.signedTransactionJWS = result.jwsRepresentation;
  if (transaction.appAccountToken) receipt.appAccountToken = transaction.appAccountToken->uuidString();
  receipt.capturedAt = platform::Date::now();
  receipt.retryCount = 0;

  auto queue = pendingQueue_;
  auto enqueue = [queue, receipt] { queue->enqueue(receipt); };
  // Queued before the request goes out: if the process ends in between, the next reconciliation
  // still finds the receipt. A transaction that was already queued is replaced, so its retry count
  // goes back to 0.
  co_await platform::runOnWorker(std::move(enqueue));
  co_await refreshPendingReceipts();
  showBanner(Shape::underWay, tarnText("Verifying Apple receipt & crediting shared wallet…",
                                       "Apple makbuzu doğrulanıyor ve ortak cüzdana işleniyor…", language));

  std::optional<TarnApplePurchaseVerificationResponse> reply;
  // C++ does not allow co_await inside a catch handler, so the error is kept as text and the queue
  // is updated further down.
  std::optional<std::string> failure;
  auto manager = accountManager_;
  auto redeem = [manager, request = receipt.makeVerificationRequest()] {
    // Without an override the saved token is read at the moment of the call. If there is none, the
    // call throws, and the purchase takes the failure path with its receipt still queued.
    return manager->redeemAppleStoreKitPurchase(request, std::nullopt);
  };
  try {
    reply = co_await platform::runOnWorker(std::move(redeem));
  } catch (...) {
    failure = describe(std::current_exception());
  }
  // The call itself worked but the gateway neither verified the purchase nor knew it as credited.
  // That is treated as a failure; the 422 is set here and is not the reply's status.
  if (reply && !reply->verified() && !reply->alreadyCredited()) {
    failure = TarnCreditsError::serverError(422, "Server did not confirm receipt verification.").errorDescription();
  }

  // On failure the receipt stays in the queue with a raised count, and the transaction is left
  // unfinished, so both are there for the next reconciliation.
  if (failure) {
    auto record = [queue, id = receipt.transactionId, text = *failure] { queue->recordFailure(id, text); };
    co_await platform::runOnWorker(std::move(record));
    co_await refreshPendingReceipts();
    showBanner(Shape::failed,
               tarnText("Apple payment received — delivery queued for automatic retry.",
                        "Apple ödemeniz alındı — kredi aktarımı otomatik yeniden deneme kuyruğuna alındı.", language),
               *failure);
    co_return;
  }

  // Only a confirmed purchase gets here. Finishing it earlier would take it off the app store's
  // unfinished list while it still had no credits.
  auto store = appStore_;
  auto finish = [store, id = transaction.id] { store->finish(id); };
  try {
    co_await platform::runOnWorker(std::move(finish));
  } catch (const std::exception&) {
    // The gateway has credited it: the receipt goes, and the next reconciliation finishes it again.
  }
  // The receipt is removed whether or not finish worked, since it has served its purpose once the
  // gateway has confirmed.
  auto remove = [queue, id = receipt.transactionId] { queue->remove(id); };
  co_await platform::runOnWorker(std::move(remove));
  co_await refreshPendingReceipts();
  // The balance in the reply is applied at once, and the refresh then fetches the account again.
  // failure is empty here, so reply holds a value.
  handOverBalance(*reply);
  co_await creditsStore_->refresh();
  if (reply->alreadyCredited()) {
    showBanner(Shape::done, tarnText("✓ Purchase already credited to your wallet.",
                                     "✓ Satın alma zaten cüzdanınıza işlenmiş.", language));
  } else {
    const std::string credited = std::to_string(roundedCredits(reply->creditedCredits()));
    showBanner(Shape::done, tarnText("✓ Added +" + credited + " credits to your Veyra wallet!",
                                     "✓ Veyra cüzdanınıza +" + credited + " kredi eklendi!", language));
  }
}

// MARK: - Flows

asio::awaitable<void> TarnStoreKitBillingStore::refreshPendingReceipts() {
  // Reads the file anew on a worker and publishes the result, so callers run it after a queue
  // change to bring the visible list up to date.
  auto queue = pendingQueue_;
  auto read = [queue] { return queue->all(); };
  pendingReceipts_.set(co_await platform::runOnWorker(std::move(read)));
}

asio::awaitable<void> TarnStoreKitBillingStore::reconcilePendingCreditReceipts(TarnLanguage language) {
  // A call made while another pass runs returns at once, so two passes do not send the same
  // receipts side by side. The flag is set before the first await, and each later return clears it
  // first.
  if (isReconcilingPending_.value()) co_return;
  isReconcilingPending_.set(true);
  const auto ids = packProductIds();

  auto store = appStore_;
  auto listUnfinished = [store] { return store->unfinished(); };
  std::vector<platform::AppStoreVerificationResult> unfinished;
  try {
    unfinished = co_await platform::runOnWorker(std::move(listUnfinished));
  } catch (const std::exception&) {
    // No list this time: the queued receipts below are still sent.
  }
  // Unfinished transactions go first: one that is confirmed leaves the queue before it is read
  // below and is not sent a second time. Unverified results and other products are passed over.
  for (auto& result : unfinished) {
    if (result.isVerified() && isPackProduct(ids, result.verifiedTransaction->productID))
      co_await verifyAndRedeemCreditTransaction(std::move(result), language);
  }

  auto queue = pendingQueue_;
  auto readAll = [queue] { return queue->all(); };
  // The queue is read only now, so it includes receipts that the loop above added and lacks those
  // it delivered.
  const std::vector<TarnPendingAppleCreditReceipt> receipts = co_await platform::runOnWorker(std::move(readAll));
  if (receipts.empty()) {
    pendingReceipts_.set({});
    isReconcilingPending_.set(false);
    co_return;
  }
  auto manager = accountManager_;
  auto readToken = [manager] { return manager->savedToken(); };
  // Without a saved token every send would fail and raise a retry count for nothing, so the pass
  // stops and only shows what is waiting.
  if (!(co_await platform::runOnWorker(std::move(readToken)))) {
    pendingReceipts_.set(receipts);
    isReconcilingPending_.set(false);
    co_return;
  }

  int64_t delivered = 0;
  // Receipts are sent one after another in queue order, from the list read above. A failure is
  // recorded on its own receipt and the loop goes on to the next.
  for (const auto& receipt : receipts) {
    std::optional<TarnApplePurchaseVerificationResponse> reply;
    std::optional<std::string> failure;
    auto redeem = [manager, request = receipt.makeVerificationRequest()] {
      return manager->redeemAppleStoreKitPurchase(request, std::nullopt);
    };
    try {
      reply = co_await platform::runOnWorker(std::move(redeem));
    } catch (...) {
      failure = describe(std::current_exception());
    }
    if (failure) {
      auto record = [queue, id = receipt.transactionId, text = *failure] { queue->recordFailure(id, text); };
      co_await platform::runOnWorker(std::move(record));
      continue;
    }
    // reply holds a value here, because a call that threw has already gone to the next receipt. An
    // already credited purchase counts as delivered, which makes sending the same receipt twice
    // harmless to the queue.
    if (reply->verified() || reply->alreadyCredited()) {
      auto remove = [queue, id = receipt.transactionId] { queue->remove(id); };
      co_await platform::runOnWorker(std::move(remove));
      handOverBalance(*reply);
      ++delivered;
    }
  }
  // The list in hand is out of date after the removals and raised counts, so the file is read once
  // more.
  auto readAgain = [queue] { return queue->all(); };
  pendingReceipts_.set(co_await platform::runOnWorker(std::move(readAgain)));
  // Counts only the receipts sent from the queue. With three queued and one failing, the banner
  // says 2; purchases from the unfinished list have shown their own banners. The account is
  // refreshed once, not per receipt.
  if (delivered > 0) {
    co_await creditsStore_->refresh();
    const std::string count = std::to_string(delivered);
    showBanner(Shape::done,
               tarnText("✓ Delivered " + count + " pending App Store credit purchase(s).",
                        "✓ Bekleyen " + count + " App Store kredi satın alımı hesabınıza işlendi.", language));
  }
  isReconcilingPending_.set(false);
}

asio::awaitable<void> TarnStoreKitBillingStore::loadProducts() {
  // Set before the first await, so a second call during loading does nothing.
  if (isLoadingProducts_.value()) co_return;
  isLoadingProducts_.set(true);
  co_await refreshPendingReceipts();
  const auto ids = packProductIds();
  // Without packs there is nothing to look up, so the app store is not asked.
  if (ids.empty()) {
    isLoadingProducts_.set(false);
    co_return;
  }
  auto store = appStore_;
  auto lookup = [store, ids] { return store->products(ids); };
  std::optional<std::vector<platform::AppStoreProduct>> products;
  std::optional<std::string> failure;
  try {
    products = co_await platform::runOnWorker(std::move(lookup));
  } catch (...) {
    failure = describe(std::current_exception());
  }
  if (products) {
    // The changes are made on a copy and published with one set. Prices of products that the
    // answer does not contain stay as they were.
    auto prices = localizedPricesByProductId_.value();
    for (const auto& product : *products) {
      loadedProducts_[product.id] = product;
      prices[product.id] = product.displayPrice;
    }
    localizedPricesByProductId_.set(std::move(prices));
  } else {
    showBanner(Shape::failed,
               tarnText("Could not load live App Store prices.", "Güncel App Store fiyatları yüklenemedi.",
                        TarnLanguage::current()),
               failure);
  }
  isLoadingProducts_.set(false);
}

asio::awaitable<void> TarnStoreKitBillingStore::purchaseCreditPack(TarnAppleCreditPack pack, TarnLanguage language) {
  // Taken before the token is read, so a second tap during that wait cannot start another
  // purchase. purchasingProductId_ is set only after the token check and could not serve as this
  // guard.
  if (purchaseInFlight_) co_return;
  purchaseInFlight_ = true;
  auto manager = accountManager_;
  auto readToken = [manager] { return manager->savedToken(); };
  // Checked before any payment, since the gateway call that credits the purchase needs a saved
  // token.
  if (!(co_await platform::runOnWorker(std::move(readToken)))) {
    showBanner(
        Shape::failed,
        tarnText("Connect your Veyra account first so your credits sync across all your devices.",
                 "Kredilerinizin tüm cihazlarınızda senkronize olması için önce Veyra hesabınızı bağlayın.", language));
    purchaseInFlight_ = false;
    co_return;
  }
  purchasingProductId_.set(pack.productId);
  const std::string credits = std::to_string(pack.credits);
  showBanner(Shape::underWay, tarnText("Contacting App Store for " + credits + " credits…",
                                       credits + " kredi için App Store ile iletişim kuruluyor…", language));
  const std::string purchaseFailed = tarnText("Credit purchase failed.", "Kredi satın alma başarısız oldu.", language);

  auto store = appStore_;
  std::optional<std::string> failure;
  // Asks the app store only when the product was not loaded before; the answer is kept, with its
  // price, for later purchases.
  if (!loadedProducts_.count(pack.productId)) {
    auto lookup = [store, id = pack.productId] { return store->products({id}); };
    try {
      const auto products = co_await platform::runOnWorker(std::move(lookup));
      // An empty answer is not an error: nothing is stored, failure stays empty, and the test
      // further down reports the pack as not active.
      if (!products.empty()) {
        loadedProducts_[products.front().id] = products.front();
        auto prices = localizedPricesByProductId_.value();
        prices[products.front().id] = products.front().displayPrice;
        localizedPricesByProductId_.set(std::move(prices));
      }
    } catch (...) {
      failure = describe(std::current_exception());
    }
  }
  if (failure) {
    showBanner(Shape::failed, purchaseFailed, failure);
  } else if (!loadedProducts_.count(pack.productId)) {
    showBanner(
        Shape::failed,
        tarnText("This credit pack is not yet active in App Store Connect (" + pack.productId + ").",
                 "Bu kredi paketi henüz App Store Connect üzerinde aktif değil (" + pack.productId + ").", language));
  } else {
    const auto& profile = creditsStore_->profile().value();
    // The token ties the payment to the signed-in user and comes back with the transaction, from
    // which it is copied into the receipt. Without a loaded profile the purchase is made without
    // one.
    const auto token =
        TarnCreditsAccountManager::deterministicAppAccountToken(profile ? profile->userId : std::nullopt);
    auto buy = [store, id = pack.productId, token] { return store->purchase(id, token); };
    std::optional<platform::AppStorePurchaseResult> outcome;
    try {
      outcome = co_await platform::runOnWorker(std::move(buy));
    } catch (...) {
      failure = describe(std::current_exception());
    }
    // outcome is empty only when the call threw, so failure then holds the text for the banner.
    if (!outcome) {
      showBanner(Shape::failed, purchaseFailed, failure);
    } else {
      using Outcome = platform::AppStorePurchaseResult::Outcome;
      switch (outcome->outcome) {
        case Outcome::success:
          // The result goes the same way as one from the listener, including the check of its
          // signature.
          if (outcome->verification) {
            co_await verifyAndRedeemCreditTransaction(std::move(*outcome->verification), language);
          } else {
            showBanner(Shape::failed, tarnText("Unexpected App Store purchase state.",
                                               "Beklenmeyen App Store satın alma durumu.", language));
          }
          break;
        // A cancelled purchase is shown as done, because nothing went wrong and nothing was paid.
        case Outcome::userCancelled:
          showBanner(Shape::done, tarnText("Purchase cancelled.", "Satın alma iptal edildi.", language));
          break;
        // There is no transaction yet, so nothing is queued. An approved purchase can come in
        // later through the update listener.
        case Outcome::pending:
          showBanner(
              Shape::done,
              tarnText("Purchase is awaiting approval (Ask to Buy). Credits will arrive automatically once "
                       "approved.",
                       "Satın alma onayı bekleniyor. Onaylandığında kredileriniz otomatik eklenecektir.", language));
          break;
        case Outcome::unknown:
          showBanner(Shape::failed, tarnText("Unexpected App Store purchase state.",
                                             "Beklenmeyen App Store satın alma durumu.", language));
          break;
      }
    }
  }
  // The lookup, purchase and failure branches meet here, so the product mark and the guard are
  // cleared together.
  purchasingProductId_.set(std::nullopt);
  purchaseInFlight_ = false;
}

asio::awaitable<void> TarnStoreKitBillingStore::restorePurchases(TarnLanguage language) {
  if (isRestoring_.value()) co_return;
  isRestoring_.set(true);
  showBanner(Shape::underWay,
             tarnText("Restoring App Store purchases…", "App Store satın alımları geri yükleniyor…", language));
  auto store = appStore_;
  auto sync = [store] { store->sync(); };
  std::optional<std::string> failure;
  try {
    // Only asks the app store to synchronise; the crediting of what turns up is left to the
    // reconciliation below. If it fails, that step is skipped.
    co_await platform::runOnWorker(std::move(sync));
  } catch (...) {
    failure = describe(std::current_exception());
  }
  if (failure) {
    showBanner(Shape::failed, tarnText("Could not restore purchases.", "Satın alımlar geri yüklenemedi.", language),
               failure);
    isRestoring_.set(false);
    co_return;
  }
  co_await reconcilePendingCreditReceipts(language);
  const auto& banner = statusBanner_.value();
  // A banner that is still running means that no outcome has been shown yet, so a closing message
  // is needed. A finished banner, such as a delivery or a failure, stays visible.
  if (!banner || banner->isRunning) {
    showBanner(Shape::done, tarnText("✓ App Store sync complete — no pending items.",
                                     "✓ App Store eşitlemesi tamamlandı — bekleyen işlem yok.", language));
  }
  isRestoring_.set(false);
}

}  // namespace tarn
