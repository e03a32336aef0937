#pragma once
// The app store of a system without one: it knows no products, every purchase and sync fails with
// "In-app purchases are not available on this system.", and there are no updates or unfinished
// transactions.
#include "Platform/AppStore/AppStore.h"

namespace platform {

class UnavailableAppStore final : public AppStore {
 public:
  static constexpr const char* unavailableText = "In-app purchases are not available on this system.";

  std::vector<AppStoreProduct> products(const std::vector<std::string>& ids) override;
  AppStorePurchaseResult purchase(const std::string& productId, const std::optional<Uuid>& appAccountToken) override;
  UpdatesSubscription observeUpdates(UpdateHandler handler) override;
  std::vector<AppStoreVerificationResult> unfinished() override;
  void finish(uint64_t transactionId) override;
  void sync() override;
  bool isAvailable() const override { return false; }
};

}  // namespace platform
