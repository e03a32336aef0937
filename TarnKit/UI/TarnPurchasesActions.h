#pragma once
// What the top-up views may ask of the App Store billing store. Every outcome reaches the views through
// the published state (the banner); the operations end when the store's operation ends.
#include <asio.hpp>

#include "TarnKit/Cloud/TarnAppleCreditPack.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnPurchasesActions {
 public:
  virtual ~TarnPurchasesActions() = default;

  virtual void startIfNeeded(bool forceEnable) = 0;
  virtual asio::awaitable<void> loadProducts() = 0;
  virtual asio::awaitable<void> purchaseCreditPack(TarnAppleCreditPack pack, TarnLanguage language) = 0;
  virtual asio::awaitable<void> reconcilePendingCreditReceipts(TarnLanguage language) = 0;
  virtual asio::awaitable<void> restorePurchases(TarnLanguage language) = 0;
};

}  // namespace tarn
