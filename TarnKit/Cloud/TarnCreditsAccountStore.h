#pragma once
// The wallet as every suite application sees it: whether a gateway token is in force, the account
// profile with its balance, budgets and warnings, the AI providers the gateway offers, three busy
// flags, the running sign-in, the last synchronisation and the last error (already in the interface
// language). It owns no network or file code: it drives the gateway client and publishes what comes
// back. It never throws to its callers.
//
// Main thread only: every operation and every change of published state happens on the main queue.
// Client calls run on the worker pool and resume on the main queue. Make stores with create() (the
// sign-in tasks hold the store weakly); the caller of an awaitable operation keeps the store alive
// until it ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnAppBudgetStatus.h"
#include "TarnKit/Cloud/TarnBrowserOpener.h"
#include "TarnKit/Cloud/TarnBudgetWarning.h"
#include "TarnKit/Cloud/TarnCreditAccountProfile.h"
#include "TarnKit/Cloud/TarnCreditsAccountClient.h"
#include "TarnKit/Cloud/TarnCreditsHealthStatus.h"
#include "TarnKit/Cloud/TarnDeviceSignInStart.h"
#include "TarnKit/Cloud/TarnDistributionChannel.h"
#include "TarnKit/Cloud/TarnGatewayAIProvider.h"
#include "TarnKit/Cloud/TarnLoopbackCancelSignal.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnCreditsAccountStore : public std::enable_shared_from_this<TarnCreditsAccountStore> {
 public:
  static constexpr double browserSignInTimeoutSeconds = 180;

  // Time and the outside world as the store sees them, replaceable by tests.
  struct Environment {
    // "Now" for lastSyncedAt and the device sign-in deadline.
    platform::Clock* clock = &platform::Clock::system();
    // Waits the given seconds (never negative) on the main queue; cancelled with the task that awaits
    // it. Empty: a timer on the main queue.
    std::function<asio::awaitable<void>(double seconds)> sleep;
    // Opens verification and portal pages.
    TarnBrowserOpener opener;
  };

  // The process-wide store over TarnCreditsAccountManager::shared(), made on first use (main thread).
  static TarnCreditsAccountStore& shared();
  static std::shared_ptr<TarnCreditsAccountStore> create(std::shared_ptr<TarnCreditsAccountClient> manager);
  static std::shared_ptr<TarnCreditsAccountStore> create(std::shared_ptr<TarnCreditsAccountClient> manager,
                                                         Environment environment);
  TarnCreditsAccountStore(std::shared_ptr<TarnCreditsAccountClient> manager, Environment environment);
  ~TarnCreditsAccountStore();
  TarnCreditsAccountStore(const TarnCreditsAccountStore&) = delete;
  TarnCreditsAccountStore& operator=(const TarnCreditsAccountStore&) = delete;

  // MARK: Published state. Subscribers get the current value at once, then every assignment just
  // before the field takes it.
  const platform::Published<bool>& isSignedIn() const { return isSignedIn_; }
  const platform::Published<std::optional<TarnCreditAccountProfile>>& profile() const { return profile_; }
  const platform::Published<std::vector<TarnGatewayAIProvider>>& activeAIProviders() const {
    return activeAIProviders_;
  }
  const platform::Published<bool>& isRefreshing() const { return isRefreshing_; }
  const platform::Published<bool>& isSigningIn() const { return isSigningIn_; }
  const platform::Published<bool>& isSavingBudget() const { return isSavingBudget_; }
  const platform::Published<std::optional<platform::Url>>& pendingConnectURL() const { return pendingConnectURL_; }
  const platform::Published<std::optional<TarnDeviceSignInStart>>& pendingDeviceSignIn() const {
    return pendingDeviceSignIn_;
  }
  const platform::Published<std::optional<platform::Date>>& lastSyncedAt() const { return lastSyncedAt_; }
  const platform::Published<std::optional<std::string>>& lastError() const { return lastError_; }
  // The one field callers set: the interface binds its App Store top-up sheet to it.
  platform::Published<bool>& showAppleCreditTopUpSheet() { return showAppleCreditTopUpSheet_; }
  const platform::Published<bool>& showAppleCreditTopUpSheet() const { return showAppleCreditTopUpSheet_; }

  template <typename T>
  [[nodiscard]] static typename platform::Published<T>::Subscription subscribe(
      const platform::Published<T>& field, std::function<void(const T&)> subscriber) {
    return const_cast<platform::Published<T>&>(field).subscribe(std::move(subscriber));
  }

  TarnCreditsAccountClient& manager() const { return *manager_; }

  // MARK: Derived values, computed on each read.
  TarnDistributionChannel distributionChannel() const;
  bool allowsExternalPortalLinks() const;
  bool allowsExternalWebBillingLinks() const;
  std::string currentAppName() const;
  std::optional<TarnAppBudgetStatus> currentAppBudget() const;
  std::vector<TarnBudgetWarning> budgetWarnings() const;
  TarnCreditsHealthStatus healthStatus() const;
  bool hasWarningOrAlert() const;

  // MARK: Operations.
  // Loads the token state, the profile and the providers; returns at once while one runs.
  asio::awaitable<void> refresh();
  asio::awaitable<void> refreshIfStale(double maxAgeSeconds);
  // False at once while another budget change runs, and when the change fails.
  asio::awaitable<bool> saveAppBudget(std::optional<std::string> app, std::optional<double> dailyLimitCredits,
                                      std::optional<double> monthlyLimitCredits,
                                      std::optional<double> lowBalanceThresholdCredits);
  asio::awaitable<bool> deleteAppBudget(std::optional<std::string> app);
  // Each replaces a running sign-in and returns at once; the sign-in runs in a main-queue task.
  void startOneClickSignIn();
  void startDeviceSignIn();
  void cancelPendingSignIn();
  // Whether the store is signed in afterwards.
  asio::awaitable<bool> saveManualToken(std::string token);
  void openBudgetsPage(TarnLanguage language);
  void openTopUpPage(TarnLanguage language);
  asio::awaitable<void> signOut();
  // A balance reported by an AI answer or a credited purchase; non-finite values count as absent.
  void applyLiveBillingBalance(std::optional<double> availableUSD, std::optional<double> creditsAvailable);

  // The store's own texts, in the current interface language.
  static std::string manualTokenText();
  static std::string deviceExpiredText();
  static std::string deviceDeniedText();

 private:
  static asio::awaitable<void> runBrowserSignIn(std::weak_ptr<TarnCreditsAccountStore> weak, uint64_t generation,
                                                std::string portalBase,
                                                std::shared_ptr<TarnLoopbackCancelSignal> signal);
  static asio::awaitable<void> runDeviceSignIn(std::weak_ptr<TarnCreditsAccountStore> weak, uint64_t generation);
  asio::awaitable<void> pollUntilSettled(uint64_t generation, TarnDeviceSignInStart start);
  asio::awaitable<bool> changeBudget(std::function<void(TarnCreditsAccountClient&, const std::string&)> change,
                                     std::optional<std::string> app);
  asio::awaitable<void> sleepFor(double seconds);
  // Throws the cancellation when the sign-in of that generation is no longer the current one.
  asio::awaitable<void> checkCurrent(uint64_t generation);
  void endSignIn(uint64_t generation);
  std::string portalBase() const;
  platform::Date now() const { return environment_.clock->now(); }

  platform::Published<bool> isSignedIn_{false};
  platform::Published<std::optional<TarnCreditAccountProfile>> profile_{std::nullopt};
  platform::Published<std::vector<TarnGatewayAIProvider>> activeAIProviders_{{}};
  platform::Published<bool> isRefreshing_{false};
  platform::Published<bool> isSigningIn_{false};
  platform::Published<bool> isSavingBudget_{false};
  platform::Published<std::optional<platform::Url>> pendingConnectURL_{std::nullopt};
  platform::Published<std::optional<TarnDeviceSignInStart>> pendingDeviceSignIn_{std::nullopt};
  platform::Published<std::optional<platform::Date>> lastSyncedAt_{std::nullopt};
  platform::Published<std::optional<std::string>> lastError_{std::nullopt};
  platform::Published<bool> showAppleCreditTopUpSheet_{false};

  std::shared_ptr<TarnCreditsAccountClient> manager_;
  Environment environment_;
  std::optional<platform::MainTask> activeSignInTask_;
  std::shared_ptr<TarnLoopbackCancelSignal> activeCancelSignal_;
  // Which sign-in is the current one: a finishing task resets the published state only when it still is.
  uint64_t signInGeneration_ = 0;
  // Raised by sign-out, so that a refresh that began before it does not sign the store back in.
  uint64_t accountGeneration_ = 0;
};

}  // namespace tarn
