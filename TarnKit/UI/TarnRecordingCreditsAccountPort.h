#pragma once
// A wallet port for tests: the test sets the snapshot (observers are called at once), every operation
// is recorded in order, and each awaitable operation waits until the test completes its call. Only
// setShowAppleCreditTopUpSheet changes the snapshot by itself, as the store's flag would. Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TarnKit/UI/TarnControlledCompletion.h"
#include "TarnKit/UI/TarnCreditsAccountPort.h"
#include "TarnKit/UI/TarnObserverList.h"

namespace tarn {

class TarnRecordingCreditsAccountPort final : public TarnCreditsAccountPort {
 public:
  enum class Operation {
    refresh,
    refreshIfStale,
    signOut,
    startOneClickSignIn,
    startDeviceSignIn,
    cancelPendingSignIn,
    saveManualToken,
    saveAppBudget,
    deleteAppBudget,
    openTopUpPage,
    openBudgetsPage,
    setShowAppleCreditTopUpSheet,
  };

  struct Call {
    Operation operation{};
    // The arguments the operation took, where it takes them.
    std::optional<double> maxAgeSeconds{};
    std::optional<std::string> text{};  // token, or the application of a budget call
    std::optional<double> dailyLimitCredits{};
    std::optional<double> monthlyLimitCredits{};
    std::optional<double> lowBalanceThresholdCredits{};
    std::optional<TarnLanguage> language{};
    std::optional<bool> flag{};
    // Completed at once for the operations that return at once.
    std::shared_ptr<TarnControlledCompletion> completion{};
  };

  TarnRecordingCreditsAccountPort() = default;
  explicit TarnRecordingCreditsAccountPort(TarnCreditsAccountSnapshot snapshot) : snapshot_(std::move(snapshot)) {}

  // MARK: The test's side.
  void setSnapshot(TarnCreditsAccountSnapshot snapshot);
  void update(const std::function<void(TarnCreditsAccountSnapshot&)>& change);
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Operation> operations() const;
  std::size_t count(Operation operation) const;
  // The last call of the operation; nullptr when there was none.
  const Call* last(Operation operation) const;
  // Completes every call still open, with the result.
  void completeAll(bool result = true);
  std::size_t observerCount() const { return observers_.size(); }

  // MARK: The port.
  TarnCreditsAccountSnapshot snapshot() const override { return snapshot_; }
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
  // Records the call; the completion is already completed unless it is to be awaited.
  std::shared_ptr<TarnControlledCompletion> record(Call call, bool awaited);

  TarnCreditsAccountSnapshot snapshot_;
  std::vector<Call> calls_;
  TarnObserverList observers_;
};

}  // namespace tarn
