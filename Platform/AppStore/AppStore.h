#pragma once
// The app store as the credit purchase store uses it: product lookup, purchase with an account token,
// transaction updates, the unfinished transactions, finishing and sync. The operations block their
// thread (run them off the main thread); failures throw AppStoreError. Linux has no app store: the
// default reports purchases unavailable; tests use LocalAppStore.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppStore/AppStoreError.h"
#include "Platform/AppStore/AppStoreProduct.h"
#include "Platform/AppStore/AppStorePurchaseResult.h"
#include "Platform/AppStore/AppStoreVerificationResult.h"
#include "Platform/Foundation/Uuid.h"

namespace platform {

class AppStore {
 public:
  using UpdateHandler = std::function<void(const AppStoreVerificationResult&)>;
  // Updates reach the handler while this handle lives.
  using UpdatesSubscription = std::shared_ptr<void>;

  virtual ~AppStore() = default;

  // The products the store knows among the ids (possibly fewer, in any order).
  virtual std::vector<AppStoreProduct> products(const std::vector<std::string>& ids) = 0;
  virtual AppStorePurchaseResult purchase(const std::string& productId, const std::optional<Uuid>& appAccountToken) = 0;
  // Transactions that arrive outside a purchase (approved later, bought on another device); the handler
  // is called on a thread of the store's choosing, one update at a time.
  virtual UpdatesSubscription observeUpdates(UpdateHandler handler) = 0;
  // Paid transactions that were not finished yet, oldest first.
  virtual std::vector<AppStoreVerificationResult> unfinished() = 0;
  virtual void finish(uint64_t transactionId) = 0;
  virtual void sync() = 0;
  // False when the system has no store to buy from at all (every purchase and sync fails).
  virtual bool isAvailable() const { return true; }

  // The process-wide store: purchases are unavailable on this system.
  static std::shared_ptr<AppStore> shared();
};

}  // namespace platform
