#pragma once
// Buying credit packs inside the application: the packs on sale with their store prices, purchases
// with the user's account token, and the crediting of every verified transaction by the credits
// gateway. Each transaction is written to the pending queue before the gateway is asked and leaves it
// only when the gateway confirms it; the store transaction is finished only after that confirmation.
// Unconfirmed purchases are retried by a reconciliation at start, on demand and after a restore.
// Every step shows in one published banner; nothing fails to the caller.
//
// Main thread only. The app store, the queue and the gateway client block, so they run on the worker
// pool. Make stores with create(): the listener and the start-up pass hold the store weakly. The
// caller of an awaitable operation keeps the store alive until it ends.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/AppStore/AppStore.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Concurrency/Published.h"
#include "TarnKit/Cloud/TarnAppleCreditPack.h"
#include "TarnKit/Cloud/TarnBillingActionStatus.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsAccountStore.h"
#include "TarnKit/Cloud/TarnPendingAppleCreditQueue.h"
#include "TarnKit/Cloud/TarnPendingAppleCreditReceipt.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnStoreKitBillingStore : public std::enable_shared_from_this<TarnStoreKitBillingStore> {
 public:
  // The process-wide store over the shared manager, wallet store, queue and app store (main thread).
  static TarnStoreKitBillingStore& shared();
  static std::shared_ptr<TarnStoreKitBillingStore> create(std::shared_ptr<TarnCreditsAccountManager> accountManager,
                                                          std::shared_ptr<TarnCreditsAccountStore> creditsStore,
                                                          std::shared_ptr<TarnPendingAppleCreditQueue> pendingQueue,
                                                          std::shared_ptr<platform::AppStore> appStore);
  TarnStoreKitBillingStore(std::shared_ptr<TarnCreditsAccountManager> accountManager,
                           std::shared_ptr<TarnCreditsAccountStore> creditsStore,
                           std::shared_ptr<TarnPendingAppleCreditQueue> pendingQueue,
                           std::shared_ptr<platform::AppStore> appStore);
  ~TarnStoreKitBillingStore();
  TarnStoreKitBillingStore(const TarnStoreKitBillingStore&) = delete;
  TarnStoreKitBillingStore& operator=(const TarnStoreKitBillingStore&) = delete;

  // MARK: Published state.
  const platform::Published<std::vector<TarnAppleCreditPack>>& creditPacks() const { return creditPacks_; }
  const platform::Published<std::map<std::string, std::string>>& localizedPricesByProductId() const {
    return localizedPricesByProductId_;
  }
  const platform::Published<bool>& isLoadingProducts() const { return isLoadingProducts_; }
  const platform::Published<std::optional<std::string>>& purchasingProductId() const { return purchasingProductId_; }
  const platform::Published<bool>& isRestoring() const { return isRestoring_; }
  const platform::Published<bool>& isReconcilingPending() const { return isReconcilingPending_; }
  const platform::Published<std::vector<TarnPendingAppleCreditReceipt>>& pendingReceipts() const {
    return pendingReceipts_;
  }
  const platform::Published<std::optional<TarnBillingActionStatus>>& statusBanner() const { return statusBanner_; }

  // MARK: Operations.
  // Publishes the packs in ascending sortOrder (a stable sort).
  void configure(std::vector<TarnAppleCreditPack> packs);
  // On the App Store channel, or when forced: starts the update listener once, and a refresh and
  // reconciliation pass on every call.
  void startIfNeeded(bool forceEnable);
  asio::awaitable<void> loadProducts();
  asio::awaitable<void> purchaseCreditPack(TarnAppleCreditPack pack, TarnLanguage language);
  asio::awaitable<void> reconcilePendingCreditReceipts(TarnLanguage language);
  asio::awaitable<void> restorePurchases(TarnLanguage language);
  asio::awaitable<void> refreshPendingReceipts();
  std::string displayPrice(const TarnAppleCreditPack& pack) const;

  // False when the system has no app store: nothing can be bought or restored here.
  bool isStoreAvailable() const { return appStore_->isAvailable(); }

  // Whether the listener was started.
  bool isListening() const { return updatesSubscription_ != nullptr; }

 private:
  enum class Shape { underWay, done, failed };
  void showBanner(Shape shape, std::string headline, std::optional<std::string> detail = std::nullopt);
  std::vector<std::string> packProductIds() const;
  bool isPackProduct(const std::vector<std::string>& ids, const std::string& productId) const;
  void handOverBalance(const TarnApplePurchaseVerificationResponse& reply);

  asio::awaitable<void> handleStoreKitUpdate(platform::AppStoreVerificationResult result);
  asio::awaitable<void> verifyAndRedeemCreditTransaction(platform::AppStoreVerificationResult result,
                                                         TarnLanguage language);
  void receiveUpdate(platform::AppStoreVerificationResult result);
  static asio::awaitable<void> drainUpdates(std::weak_ptr<TarnStoreKitBillingStore> weak);
  static asio::awaitable<void> startUpPass(std::weak_ptr<TarnStoreKitBillingStore> weak);

  platform::Published<std::vector<TarnAppleCreditPack>> creditPacks_;
  platform::Published<std::map<std::string, std::string>> localizedPricesByProductId_{{}};
  platform::Published<bool> isLoadingProducts_{false};
  platform::Published<std::optional<std::string>> purchasingProductId_{std::nullopt};
  platform::Published<bool> isRestoring_{false};
  platform::Published<bool> isReconcilingPending_{false};
  platform::Published<std::vector<TarnPendingAppleCreditReceipt>> pendingReceipts_{{}};
  platform::Published<std::optional<TarnBillingActionStatus>> statusBanner_{std::nullopt};

  std::shared_ptr<TarnCreditsAccountManager> accountManager_;
  std::shared_ptr<TarnCreditsAccountStore> creditsStore_;
  std::shared_ptr<TarnPendingAppleCreditQueue> pendingQueue_;
  std::shared_ptr<platform::AppStore> appStore_;
  std::map<std::string, platform::AppStoreProduct> loadedProducts_;
  // A purchase is under way from its single-flight test on, before purchasingProductId is published.
  bool purchaseInFlight_ = false;
  platform::AppStore::UpdatesSubscription updatesSubscription_;
  // Updates are handled one at a time, in arrival order, by one draining task.
  std::deque<platform::AppStoreVerificationResult> pendingUpdates_;
  bool drainingUpdates_ = false;
};

}  // namespace tarn
