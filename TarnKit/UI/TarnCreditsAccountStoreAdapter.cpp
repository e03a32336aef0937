/*
 * Connects the credits views' port to the wallet store. Reads are gathered into one plain
 * snapshot, change notices from the published fields run through one relay, and operations are
 * passed on. Nothing is cached here: a view observes, is called back and then takes a new
 * snapshot. The awaitable operations hold their own reference to the store while suspended; the
 * plain ones forward at once.
 */
#include "TarnKit/UI/TarnCreditsAccountStoreAdapter.h"

#include "TarnKit/UI/TarnPublishedChangeRelay.h"

namespace tarn {

TarnCreditsAccountStoreAdapter::TarnCreditsAccountStoreAdapter(std::shared_ptr<TarnCreditsAccountStore> store)
    : store_(std::move(store)) {}

std::shared_ptr<TarnCreditsAccountStoreAdapter> TarnCreditsAccountStoreAdapter::shared() {
  // shared_from_this() needs a store that a shared_ptr already owns; the adapter joins that
  // ownership instead of starting a second count. The static keeps both alive until the process
  // ends.
  static const auto adapter =
      std::make_shared<TarnCreditsAccountStoreAdapter>(TarnCreditsAccountStore::shared().shared_from_this());
  return adapter;
}

TarnCreditsAccountSnapshot TarnCreditsAccountStoreAdapter::snapshot() const {
  const TarnCreditsAccountStore& s = *store_;
  TarnCreditsAccountSnapshot out;
  out.isSignedIn = s.isSignedIn().value();
  out.profile = s.profile().value();
  out.isRefreshing = s.isRefreshing().value();
  out.isSigningIn = s.isSigningIn().value();
  out.isSavingBudget = s.isSavingBudget().value();
  out.lastError = s.lastError().value();
  out.pendingConnectURL = s.pendingConnectURL().value();
  out.pendingDeviceSignIn = s.pendingDeviceSignIn().value();
  out.lastSyncedAt = s.lastSyncedAt().value();
  out.showAppleCreditTopUpSheet = s.showAppleCreditTopUpSheet().value();
  // From here on the values are computed by the store at the call, not read from a published
  // field.
  out.currentAppName = s.currentAppName();
  out.currentAppBudget = s.currentAppBudget();
  out.budgetWarnings = s.budgetWarnings();
  out.healthStatus = s.healthStatus();
  out.distributionChannel = s.distributionChannel();
  return out;
}

// Whatever published field snapshot() reads needs a watch here too, or a change to that field
// alone would not call the views back.
TarnStoreObservation TarnCreditsAccountStoreAdapter::observe(std::function<void()> changed) {
  auto relay = TarnPublishedChangeRelay::create(std::move(changed));
  const TarnCreditsAccountStore& s = *store_;
  relay->watch(s.isSignedIn());
  relay->watch(s.profile());
  // Not part of the snapshot, so a callback can arrive although the new snapshot equals the last
  // one.
  relay->watch(s.activeAIProviders());
  relay->watch(s.isRefreshing());
  relay->watch(s.isSigningIn());
  relay->watch(s.isSavingBudget());
  relay->watch(s.pendingConnectURL());
  relay->watch(s.pendingDeviceSignIn());
  relay->watch(s.lastSyncedAt());
  relay->watch(s.lastError());
  relay->watch(s.showAppleCreditTopUpSheet());
  relay->arm();
  return TarnPublishedChangeRelay::observation(std::move(relay));
}

asio::awaitable<void> TarnCreditsAccountStoreAdapter::refresh() {
  // An asio awaitable starts only when awaited, so the adapter must still exist then; afterwards
  // this copy in the frame keeps the store alive even if the adapter goes.
  auto store = store_;
  co_await store->refresh();
}

asio::awaitable<void> TarnCreditsAccountStoreAdapter::refreshIfStale(double maxAgeSeconds) {
  auto store = store_;
  co_await store->refreshIfStale(maxAgeSeconds);
}

asio::awaitable<void> TarnCreditsAccountStoreAdapter::signOut() {
  auto store = store_;
  co_await store->signOut();
}

void TarnCreditsAccountStoreAdapter::startOneClickSignIn() { store_->startOneClickSignIn(); }
void TarnCreditsAccountStoreAdapter::startDeviceSignIn() { store_->startDeviceSignIn(); }
void TarnCreditsAccountStoreAdapter::cancelPendingSignIn() { store_->cancelPendingSignIn(); }

asio::awaitable<bool> TarnCreditsAccountStoreAdapter::saveManualToken(std::string token) {
  auto store = store_;
  co_return co_await store->saveManualToken(std::move(token));
}

asio::awaitable<bool> TarnCreditsAccountStoreAdapter::saveAppBudget(std::optional<std::string> app,
                                                                    std::optional<double> dailyLimitCredits,
                                                                    std::optional<double> monthlyLimitCredits,
                                                                    std::optional<double> lowBalanceThresholdCredits) {
  auto store = store_;
  co_return co_await store->saveAppBudget(std::move(app), dailyLimitCredits, monthlyLimitCredits,
                                          lowBalanceThresholdCredits);
}

asio::awaitable<bool> TarnCreditsAccountStoreAdapter::deleteAppBudget(std::optional<std::string> app) {
  auto store = store_;
  co_return co_await store->deleteAppBudget(std::move(app));
}

void TarnCreditsAccountStoreAdapter::openTopUpPage(TarnLanguage language) { store_->openTopUpPage(language); }
void TarnCreditsAccountStoreAdapter::openBudgetsPage(TarnLanguage language) { store_->openBudgetsPage(language); }
// Sets the same published field that observe() watches, so the change comes back to the views by
// the usual path.
void TarnCreditsAccountStoreAdapter::setShowAppleCreditTopUpSheet(bool shown) {
  store_->showAppleCreditTopUpSheet().set(shown);
}

}  // namespace tarn
