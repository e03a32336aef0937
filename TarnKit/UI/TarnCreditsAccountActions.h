#pragma once
// What the credits views may ask of the wallet store. The awaitable operations end when the store's
// operation ends; their results also reach the views through the published state.
#include <optional>
#include <string>

#include <asio.hpp>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnCreditsAccountActions {
 public:
  virtual ~TarnCreditsAccountActions() = default;

  virtual asio::awaitable<void> refresh() = 0;
  virtual asio::awaitable<void> refreshIfStale(double maxAgeSeconds) = 0;
  virtual asio::awaitable<void> signOut() = 0;
  // Return at once; the sign-in runs on in the store.
  virtual void startOneClickSignIn() = 0;
  virtual void startDeviceSignIn() = 0;
  virtual void cancelPendingSignIn() = 0;
  // Whether the store is signed in afterwards.
  virtual asio::awaitable<bool> saveManualToken(std::string token) = 0;
  // Whether the change was stored.
  virtual asio::awaitable<bool> saveAppBudget(std::optional<std::string> app, std::optional<double> dailyLimitCredits,
                                              std::optional<double> monthlyLimitCredits,
                                              std::optional<double> lowBalanceThresholdCredits) = 0;
  virtual asio::awaitable<bool> deleteAppBudget(std::optional<std::string> app) = 0;
  virtual void openTopUpPage(TarnLanguage language) = 0;
  virtual void openBudgetsPage(TarnLanguage language) = 0;
  // The presenters lower it when the App Store top-up sheet closes.
  virtual void setShowAppleCreditTopUpSheet(bool shown) = 0;
};

}  // namespace tarn
