/*
 * Holds a snapshot, a log of refresh calls and a list of observers. Writing the snapshot notifies
 * the observers, while refresh only appends to the log and waits, so completing it leaves the
 * snapshot as it was. To imitate a refresh that brings new data, a test sets the snapshot and then
 * completes the call.
 */
#pragma once
// A catalog port for tests: the test sets the snapshot (observers are called at once), every refresh is
// recorded and waits until the test completes it. Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "TarnKit/UI/TarnControlledCompletion.h"
#include "TarnKit/UI/TarnModelCatalogPort.h"
#include "TarnKit/UI/TarnObserverList.h"

namespace tarn {

class TarnRecordingModelCatalogPort final : public TarnModelCatalogPort {
 public:
  struct Call {
    bool force = false;
    bool discoverLocal = false;
    std::shared_ptr<TarnControlledCompletion> completion{};
  };

  TarnRecordingModelCatalogPort() = default;
  explicit TarnRecordingModelCatalogPort(TarnModelCatalogSnapshot snapshot) : snapshot_(std::move(snapshot)) {}

  void setSnapshot(TarnModelCatalogSnapshot snapshot) {
    snapshot_ = std::move(snapshot);
    observers_.notify();
  }
  void update(const std::function<void(TarnModelCatalogSnapshot&)>& change) {
    // Edits in place; observers hear once, after all edits are done.
    change(snapshot_);
    observers_.notify();
  }
  const std::vector<Call>& calls() const { return calls_; }
  void completeAll() {
    // Copied first, because a resumed refresh may append to calls_ and break a loop running over
    // it.
    std::vector<std::shared_ptr<TarnControlledCompletion>> open;
    for (const Call& call : calls_) open.push_back(call.completion);
    for (const auto& completion : open) completion->complete(true);
  }
  std::size_t observerCount() const { return observers_.size(); }

  TarnModelCatalogSnapshot snapshot() const override { return snapshot_; }
  [[nodiscard]] TarnStoreObservation observe(std::function<void()> changed) override {
    return observers_.add(std::move(changed));
  }
  asio::awaitable<void> refresh(bool force, bool discoverLocal) override;

 private:
  TarnModelCatalogSnapshot snapshot_;
  std::vector<Call> calls_;
  TarnObserverList observers_;
};

}  // namespace tarn
