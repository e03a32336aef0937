#pragma once
// An app store that lives in the process, for tests and local runs: it sells a fixed list of products
// and mints every paid transaction as an ES256-signed JWS under a key of its own, whose public half
// the peer that credits purchases verifies. Like the real store it checks each signature itself
// before it calls a transaction verified; a forged transaction (signed with another key) arrives
// unverified. Outcomes, failures and updates are set by the test. Thread-safe.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppStore/AppStore.h"
#include "Platform/AppStore/ES256SigningKey.h"

namespace platform {

class LocalAppStore final : public AppStore {
 public:
  struct Options {
    std::string bundleId = "com.veyra.local";
    std::string environment = "LocalTesting";
    uint64_t firstTransactionId = 2000000001;
  };
  enum class Operation { products, purchase, sync };

  explicit LocalAppStore(std::vector<AppStoreProduct> catalog);
  LocalAppStore(std::vector<AppStoreProduct> catalog, Options options);

  std::string publicKeyPEM() const { return publicKeyPEM_; }

  // The outcome of the next purchase only (success when not set).
  void setNextPurchaseOutcome(AppStorePurchaseResult::Outcome outcome);
  // The next paid transaction is signed with a foreign key.
  void forgeNextTransaction();
  // The next call of that operation throws AppStoreError with the text.
  void failNext(Operation operation, std::string message);
  // A paid transaction that arrives as an update (an approved purchase, a purchase on another device);
  // it joins the unfinished ones. Returns what the handlers got.
  AppStoreVerificationResult deliverUpdate(const std::string& productId, const std::optional<Uuid>& appAccountToken,
                                           bool forged = false);
  // A paid transaction that is only listed as unfinished (bought while nothing listened).
  AppStoreVerificationResult addUnfinished(const std::string& productId, const std::optional<Uuid>& appAccountToken,
                                           bool forged = false);

  std::vector<uint64_t> finishedTransactionIds() const;
  int purchaseCalls() const;
  int syncCalls() const;

  std::vector<AppStoreProduct> products(const std::vector<std::string>& ids) override;
  AppStorePurchaseResult purchase(const std::string& productId, const std::optional<Uuid>& appAccountToken) override;
  UpdatesSubscription observeUpdates(UpdateHandler handler) override;
  std::vector<AppStoreVerificationResult> unfinished() override;
  void finish(uint64_t transactionId) override;
  void sync() override;

 private:
  struct Subscriber;
  // Called with the lock held.
  AppStoreVerificationResult mint(const std::string& productId, const std::optional<Uuid>& appAccountToken,
                                  bool forged);
  void throwIfFailing(Operation operation);

  Options options_;
  std::vector<AppStoreProduct> catalog_;
  ES256SigningKey key_;
  ES256SigningKey foreignKey_;
  std::string publicKeyPEM_;

  mutable std::mutex lock_;
  uint64_t nextTransactionId_;
  std::optional<AppStorePurchaseResult::Outcome> nextOutcome_;
  bool forgeNext_ = false;
  std::map<Operation, std::string> failures_;
  std::vector<AppStoreVerificationResult> unfinished_;
  std::vector<uint64_t> finished_;
  std::vector<std::weak_ptr<Subscriber>> subscribers_;
  int purchaseCalls_ = 0;
  int syncCalls_ = 0;
};

}  // namespace platform
