#pragma once
// The App Store billing store behind the top-up views' port. Holds the store alive; shared() serves the
// process-wide store.
#include <memory>

#include "TarnKit/Cloud/TarnStoreKitBillingStore.h"
#include "TarnKit/UI/TarnPurchasesPort.h"

namespace tarn {

class TarnPurchasesStoreAdapter final : public TarnPurchasesPort {
 public:
  explicit TarnPurchasesStoreAdapter(std::shared_ptr<TarnStoreKitBillingStore> store);
  // Over TarnStoreKitBillingStore::shared(), made on first use (main thread).
  static std::shared_ptr<TarnPurchasesStoreAdapter> shared();

  TarnStoreKitBillingStore& store() const { return *store_; }

  TarnPurchasesSnapshot snapshot() const override;
  [[nodiscard]] TarnStoreObservation observe(std::function<void()> changed) override;

  void startIfNeeded(bool forceEnable) override;
  asio::awaitable<void> loadProducts() override;
  asio::awaitable<void> purchaseCreditPack(TarnAppleCreditPack pack, TarnLanguage language) override;
  asio::awaitable<void> reconcilePendingCreditReceipts(TarnLanguage language) override;
  asio::awaitable<void> restorePurchases(TarnLanguage language) override;

 private:
  std::shared_ptr<TarnStoreKitBillingStore> store_;
};

}  // namespace tarn
