/*
 * Simulates a store in memory: purchases, updates and listed transactions all go through one
 * minting step that signs, verifies and queues them as unfinished. Finishing moves the id of a
 * verified transaction from that queue to the finished list. One mutex guards the changing state,
 * and the update handlers run after it is released. Scripted outcomes, forgeries and failures are
 * used up by the call they affect, so later calls fall back to normal behaviour.
 */
#include "Platform/AppStore/LocalAppStore.h"

#include <algorithm>

#include "Platform/AppStore/SignedTransactionJWS.h"

namespace platform {

// Owned by the subscription handle; the store holds a weak reference, so dropping the handle ends
// the updates.
struct LocalAppStore::Subscriber {
  UpdateHandler handler;
};

LocalAppStore::LocalAppStore(std::vector<AppStoreProduct> catalog) : LocalAppStore(std::move(catalog), Options()) {}

// Members are initialised in the order the header declares them, so key_ must stay declared before
// publicKeyPEM_ and options_ before nextTransactionId_.
LocalAppStore::LocalAppStore(std::vector<AppStoreProduct> catalog, Options options)
    : options_(std::move(options)),
      catalog_(std::move(catalog)),
      publicKeyPEM_(key_.publicKeyPEM()),
      nextTransactionId_(options_.firstTransactionId) {}

void LocalAppStore::setNextPurchaseOutcome(AppStorePurchaseResult::Outcome outcome) {
  std::lock_guard guard(lock_);
  nextOutcome_ = outcome;
}

void LocalAppStore::forgeNextTransaction() {
  std::lock_guard guard(lock_);
  forgeNext_ = true;
}

// A second call for the same operation before it runs replaces the message; failures do not queue
// up.
void LocalAppStore::failNext(Operation operation, std::string message) {
  std::lock_guard guard(lock_);
  failures_[operation] = std::move(message);
}

void LocalAppStore::throwIfFailing(Operation operation) {
  const auto found = failures_.find(operation);
  if (found == failures_.end()) return;
  // Copied first, because erasing the entry destroys the string that found refers to. Erasing
  // before the throw makes the failure happen once.
  const std::string message = found->second;
  failures_.erase(found);
  throw AppStoreError(message);
}

// Expects lock_ to be held, since it advances the id counter and appends to unfinished_. With the
// default options the first two ids are 2000000001 and 2000000002; a forged transaction uses up an
// id too.
AppStoreVerificationResult LocalAppStore::mint(const std::string& productId, const std::optional<Uuid>& appAccountToken,
                                               bool forged) {
  AppStoreTransaction transaction;
  transaction.id = nextTransactionId_;
  transaction.originalID = nextTransactionId_;
  ++nextTransactionId_;
  transaction.productID = productId;
  transaction.appBundleID = options_.bundleId;
  transaction.environment = options_.environment;
  transaction.appAccountToken = appAccountToken;
  AppStoreVerificationResult result;
  // A forged transaction is signed with foreignKey_ but checked against the public half of key_,
  // so the check below yields none and the result is unverified.
  result.jwsRepresentation = SignedTransactionJWS::sign(transaction, forged ? foreignKey_ : key_);
  // Trust nothing but the signature, as the device would.
  result.verifiedTransaction = SignedTransactionJWS::verify(result.jwsRepresentation, publicKeyPEM_);
  unfinished_.push_back(result);
  return result;
}

// The catalog is not consulted, and forged comes from the argument, so a pending
// forgeNextTransaction stays in place for the next paid purchase.
AppStoreVerificationResult LocalAppStore::deliverUpdate(const std::string& productId,
                                                        const std::optional<Uuid>& appAccountToken, bool forged) {
  AppStoreVerificationResult result;
  std::vector<std::shared_ptr<Subscriber>> live;
  {
    std::lock_guard guard(lock_);
    result = mint(productId, appAccountToken, forged);
    // Taking strong references keeps each handler alive through its call, even if its handle is
    // dropped meanwhile.
    for (const auto& weak : subscribers_)
      if (auto subscriber = weak.lock()) live.push_back(std::move(subscriber));
  }
  // Runs without the lock, so a handler can call finish or unfinished on this store; the mutex is
  // not recursive and would otherwise deadlock.
  for (const auto& subscriber : live) subscriber->handler(result);
  return result;
}

AppStoreVerificationResult LocalAppStore::addUnfinished(const std::string& productId,
                                                        const std::optional<Uuid>& appAccountToken, bool forged) {
  std::lock_guard guard(lock_);
  return mint(productId, appAccountToken, forged);
}

std::vector<uint64_t> LocalAppStore::finishedTransactionIds() const {
  std::lock_guard guard(lock_);
  return finished_;
}

int LocalAppStore::purchaseCalls() const {
  std::lock_guard guard(lock_);
  return purchaseCalls_;
}

int LocalAppStore::syncCalls() const {
  std::lock_guard guard(lock_);
  return syncCalls_;
}

std::vector<AppStoreProduct> LocalAppStore::products(const std::vector<std::string>& ids) {
  std::lock_guard guard(lock_);
  throwIfFailing(Operation::products);
  std::vector<AppStoreProduct> found;
  // Walks the catalog, not the ids, so unknown ids drop out and a repeated id adds no second copy.
  // With a catalog of a, b, c and a request for a and c, the answer is c, a.
  for (const auto& product : catalog_)
    if (std::find(ids.begin(), ids.end(), product.id) != ids.end()) found.push_back(product);
  std::reverse(found.begin(), found.end());  // the order of the answer is not the order asked
  return found;
}

AppStorePurchaseResult LocalAppStore::purchase(const std::string& productId,
                                               const std::optional<Uuid>& appAccountToken) {
  std::lock_guard guard(lock_);
  // Counted before anything can throw, so failed purchases are included.
  ++purchaseCalls_;
  throwIfFailing(Operation::purchase);
  const bool known = std::any_of(catalog_.begin(), catalog_.end(), [&](const auto& p) { return p.id == productId; });
  // Throwing here leaves nextOutcome_ and forgeNext_ set for a later purchase.
  if (!known) throw AppStoreError("The product is not sold here.");
  AppStorePurchaseResult result;
  result.outcome = nextOutcome_.value_or(AppStorePurchaseResult::Outcome::success);
  nextOutcome_.reset();
  if (result.outcome == AppStorePurchaseResult::Outcome::success) {
    // The forge flag is used up by a paid purchase; after a cancelled or pending one it still
    // waits.
    const bool forged = forgeNext_;
    forgeNext_ = false;
    result.verification = mint(productId, appAccountToken, forged);
  }
  return result;
}

AppStore::UpdatesSubscription LocalAppStore::observeUpdates(UpdateHandler handler) {
  auto subscriber = std::make_shared<Subscriber>(Subscriber{std::move(handler)});
  std::lock_guard guard(lock_);
  // Expired entries are removed here, which keeps the list from growing as handles come and go.
  std::erase_if(subscribers_, [](const auto& weak) { return weak.expired(); });
  subscribers_.push_back(subscriber);
  return subscriber;
}

std::vector<AppStoreVerificationResult> LocalAppStore::unfinished() {
  std::lock_guard guard(lock_);
  return unfinished_;
}

void LocalAppStore::finish(uint64_t transactionId) {
  std::lock_guard guard(lock_);
  const auto before = unfinished_.size();
  // Unverified entries carry no transaction to compare, so they stay listed whatever id is given.
  std::erase_if(unfinished_, [&](const AppStoreVerificationResult& result) {
    return result.verifiedTransaction && result.verifiedTransaction->id == transactionId;
  });
  // An unknown id, or one finished before, removes nothing and is not recorded again.
  if (unfinished_.size() != before) finished_.push_back(transactionId);
}

void LocalAppStore::sync() {
  std::lock_guard guard(lock_);
  ++syncCalls_;
  throwIfFailing(Operation::sync);
}

}  // namespace platform
