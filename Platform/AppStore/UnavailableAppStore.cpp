/*
 * Supplies the process-wide store for a system that cannot sell anything: queries come back empty,
 * while purchase and sync throw the same fixed text.
 */
#include "Platform/AppStore/UnavailableAppStore.h"

namespace platform {

std::shared_ptr<AppStore> AppStore::shared() {
  // Created on the first call and shared afterwards; C++ makes this initialisation thread-safe.
  static const std::shared_ptr<AppStore> store = std::make_shared<UnavailableAppStore>();
  return store;
}

std::vector<AppStoreProduct> UnavailableAppStore::products(const std::vector<std::string>&) { return {}; }

AppStorePurchaseResult UnavailableAppStore::purchase(const std::string&, const std::optional<Uuid>&) {
  throw AppStoreError(unavailableText);
}

// The handler is dropped, but the handle is not null.
AppStore::UpdatesSubscription UnavailableAppStore::observeUpdates(UpdateHandler) { return std::make_shared<int>(0); }

std::vector<AppStoreVerificationResult> UnavailableAppStore::unfinished() { return {}; }

void UnavailableAppStore::finish(uint64_t) {}

void UnavailableAppStore::sync() { throw AppStoreError(unavailableText); }

}  // namespace platform
