#pragma once
// A billing port for tests: the test sets the snapshot (observers are called at once), every operation
// is recorded in order, and each awaitable operation waits until the test completes its call. Nothing
// changes the snapshot by itself. Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "TarnKit/UI/TarnControlledCompletion.h"
#include "TarnKit/UI/TarnObserverList.h"
#include "TarnKit/UI/TarnPurchasesPort.h"

namespace tarn {

class TarnRecordingPurchasesPort final : public TarnPurchasesPort {
 public:
  enum class Operation {
    startIfNeeded,
    loadProducts,
    purchaseCreditPack,
    reconcilePendingCreditReceipts,
    restorePurchases
  };

  struct Call {
    Operation operation{};
    std::optional<bool> forceEnable{};
    std::optional<TarnAppleCreditPack> pack{};
    std::optional<TarnLanguage> language{};
    // Completed at once for the operations that return at once.
    std::shared_ptr<TarnControlledCompletion> completion{};
  };

  TarnRecordingPurchasesPort() = default;
  explicit TarnRecordingPurchasesPort(TarnPurchasesSnapshot snapshot) : snapshot_(std::move(snapshot)) {}

  // MARK: The test's side.
  void setSnapshot(TarnPurchasesSnapshot snapshot);
  void update(const std::function<void(TarnPurchasesSnapshot&)>& change);
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Operation> operations() const;
  std::size_t count(Operation operation) const;
  // The last call of the operation; nullptr when there was none.
  const Call* last(Operation operation) const;
  // Completes every call still open.
  void completeAll();
  std::size_t observerCount() const { return observers_.size(); }

  // MARK: The port.
  TarnPurchasesSnapshot snapshot() const override { return snapshot_; }
  [[nodiscard]] TarnStoreObservation observe(std::function<void()> changed) override;

  void startIfNeeded(bool forceEnable) override;
  asio::awaitable<void> loadProducts() override;
  asio::awaitable<void> purchaseCreditPack(TarnAppleCreditPack pack, TarnLanguage language) override;
  asio::awaitable<void> reconcilePendingCreditReceipts(TarnLanguage language) override;
  asio::awaitable<void> restorePurchases(TarnLanguage language) override;

 private:
  std::shared_ptr<TarnControlledCompletion> record(Call call, bool awaited);

  TarnPurchasesSnapshot snapshot_;
  std::vector<Call> calls_;
  TarnObserverList observers_;
};

}  // namespace tarn
