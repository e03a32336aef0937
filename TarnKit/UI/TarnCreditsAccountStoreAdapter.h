/*
 * Declares the adapter through which the credits views work on a wallet store without knowing its
 * type. Its one field is the store pointer, so two adapters over one store show the same state. A
 * view calls observe(), reads snapshot() after each callback and sends its operations through the
 * same object.
 */
#pragma once
// The wallet store behind the credits views' port. Holds the store alive; shared() serves the
// process-wide store.
#include <memory>

#include "TarnKit/Cloud/TarnCreditsAccountStore.h"
#include "TarnKit/UI/TarnCreditsAccountPort.h"

namespace tarn {

class TarnCreditsAccountStoreAdapter final : public TarnCreditsAccountPort {
 public:
  // The store must not be null: store() and snapshot() dereference it unchecked.
  explicit TarnCreditsAccountStoreAdapter(std::shared_ptr<TarnCreditsAccountStore> store);
  // Over TarnCreditsAccountStore::shared(), made on first use (main thread).
  static std::shared_ptr<TarnCreditsAccountStoreAdapter> shared();

  // Gives a mutable store even from a const adapter; the reference does not extend the store's
  // life.
  TarnCreditsAccountStore& store() const { return *store_; }

  TarnCreditsAccountSnapshot snapshot() const override;
  [[nodiscard]] TarnStoreObservation observe(std::function<void()> changed) override;

  asio::awaitable<void> refresh() override;
  asio::awaitable<void> refreshIfStale(double maxAgeSeconds) override;
  asio::awaitable<void> signOut() override;
  void startOneClickSignIn() override;
  void startDeviceSignIn() override;
  void cancelPendingSignIn() override;
  asio::awaitable<bool> saveManualToken(std::string token) override;
  asio::awaitable<bool> saveAppBudget(std::optional<std::string> app, std::optional<double> dailyLimitCredits,
                                      std::optional<double> monthlyLimitCredits,
                                      std::optional<double> lowBalanceThresholdCredits) override;
  asio::awaitable<bool> deleteAppBudget(std::optional<std::string> app) override;
  void openTopUpPage(TarnLanguage language) override;
  void openBudgetsPage(TarnLanguage language) override;
  void setShowAppleCreditTopUpSheet(bool shown) override;

 private:
  std::shared_ptr<TarnCreditsAccountStore> store_;
};

}  // namespace tarn
