/*
 * Presents the billing store as copied snapshots, one merged change callback and forwarded
 * operations. A view observes, then takes a new snapshot at each callback. The outcome of an
 * operation is not returned to the caller, which sees it in later snapshots.
 */
#include "TarnKit/UI/TarnPurchasesStoreAdapter.h"

#include "TarnKit/UI/TarnPublishedChangeRelay.h"

namespace tarn {

TarnPurchasesStoreAdapter::TarnPurchasesStoreAdapter(std::shared_ptr<TarnStoreKitBillingStore> store)
    : store_(std::move(store)) {}

std::shared_ptr<TarnPurchasesStoreAdapter> TarnPurchasesStoreAdapter::shared() {
  static const auto adapter =
      std::make_shared<TarnPurchasesStoreAdapter>(TarnStoreKitBillingStore::shared().shared_from_this());
  return adapter;
}

TarnPurchasesSnapshot TarnPurchasesStoreAdapter::snapshot() const {
  const TarnStoreKitBillingStore& s = *store_;
  TarnPurchasesSnapshot out;
  out.creditPacks = s.creditPacks().value();
  // Filled for every pack in the list, so the snapshot's own displayPrice finds an entry for each
  // of them and needs its US-dollar fallback only for a pack from elsewhere.
  for (const TarnAppleCreditPack& pack : out.creditPacks) out.displayPrices[pack.productId] = s.displayPrice(pack);
  out.isLoadingProducts = s.isLoadingProducts().value();
  out.purchasingProductId = s.purchasingProductId().value();
  out.isRestoring = s.isRestoring().value();
  out.isReconcilingPending = s.isReconcilingPending().value();
  out.pendingReceipts = s.pendingReceipts().value();
  out.statusBanner = s.statusBanner().value();
  out.isStoreAvailable = s.isStoreAvailable();
  return out;
}

TarnStoreObservation TarnPurchasesStoreAdapter::observe(std::function<void()> changed) {
  auto relay = TarnPublishedChangeRelay::create(std::move(changed));
  const TarnStoreKitBillingStore& s = *store_;
  relay->watch(s.creditPacks());
  // Prices have their own published field, so a change to them is relayed even while the pack list
  // stays the same.
  relay->watch(s.localizedPricesByProductId());
  relay->watch(s.isLoadingProducts());
  relay->watch(s.purchasingProductId());
  relay->watch(s.isRestoring());
  relay->watch(s.isReconcilingPending());
  relay->watch(s.pendingReceipts());
  relay->watch(s.statusBanner());
  relay->arm();
  return TarnPublishedChangeRelay::observation(std::move(relay));
}

void TarnPurchasesStoreAdapter::startIfNeeded(bool forceEnable) { store_->startIfNeeded(forceEnable); }

asio::awaitable<void> TarnPurchasesStoreAdapter::loadProducts() {
  // The copy lives in the coroutine frame and holds the store until the operation ends. The frame
  // itself keeps only a plain pointer to the adapter, so reading store_ does not protect against
  // the adapter being destroyed during the wait. The adapter must still exist when the body
  // starts, which for an asio::awaitable is when it is awaited or spawned, not when it is called.
  auto store = store_;
  co_await store->loadProducts();
}

asio::awaitable<void> TarnPurchasesStoreAdapter::purchaseCreditPack(TarnAppleCreditPack pack, TarnLanguage language) {
  auto store = store_;
  co_await store->purchaseCreditPack(std::move(pack), language);
}

asio::awaitable<void> TarnPurchasesStoreAdapter::reconcilePendingCreditReceipts(TarnLanguage language) {
  auto store = store_;
  co_await store->reconcilePendingCreditReceipts(language);
}

asio::awaitable<void> TarnPurchasesStoreAdapter::restorePurchases(TarnLanguage language) {
  auto store = store_;
  co_await store->restorePurchases(language);
}

}  // namespace tarn
