#pragma once
// What the top-up views read of the App Store billing store at one moment: the packs with the price to
// show for each, the busy flags, the receipts still waiting for the gateway and the last banner.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TarnKit/Cloud/TarnAppleCreditPack.h"
#include "TarnKit/Cloud/TarnBillingActionStatus.h"
#include "TarnKit/Cloud/TarnPendingAppleCreditReceipt.h"

namespace tarn {

struct TarnPurchasesSnapshot {
  std::vector<TarnAppleCreditPack> creditPacks = TarnAppleCreditPack::defaultCatalog();
  // The store's price text per product id, as displayPrice gave it when the snapshot was taken.
  std::map<std::string, std::string> displayPrices;
  bool isLoadingProducts = false;
  std::optional<std::string> purchasingProductId;
  bool isRestoring = false;
  bool isReconcilingPending = false;
  std::vector<TarnPendingAppleCreditReceipt> pendingReceipts;
  std::optional<TarnBillingActionStatus> statusBanner;
  // False when the system has no app store to buy from.
  bool isStoreAvailable = true;

  // The store's price for the pack, else its fallback US-dollar text.
  std::string displayPrice(const TarnAppleCreditPack& pack) const {
    const auto it = displayPrices.find(pack.productId);
    return it != displayPrices.end() ? it->second : pack.fallbackDisplayPriceUSD;
  }
  bool isPurchasing(const TarnAppleCreditPack& pack) const {
    return purchasingProductId && *purchasingProductId == pack.productId;
  }

  friend bool operator==(const TarnPurchasesSnapshot&, const TarnPurchasesSnapshot&) = default;
};

}  // namespace tarn
