/*
 * Turns each billing operation into a Call in a growing log; startIfNeeded returns at once, and
 * the others wait on the completion stored with their call. Completing a purchase or a restore
 * only resumes its caller. A test that wants a visible effect also changes the snapshot through
 * setSnapshot or update, which notify the observers after the write.
 */
#include "TarnKit/UI/TarnRecordingPurchasesPort.h"

#include <algorithm>

namespace tarn {

void TarnRecordingPurchasesPort::setSnapshot(TarnPurchasesSnapshot snapshot) {
  snapshot_ = std::move(snapshot);
  observers_.notify();
}

void TarnRecordingPurchasesPort::update(const std::function<void(TarnPurchasesSnapshot&)>& change) {
  change(snapshot_);
  observers_.notify();
}

std::vector<TarnRecordingPurchasesPort::Operation> TarnRecordingPurchasesPort::operations() const {
  std::vector<Operation> out;
  for (const Call& call : calls_) out.push_back(call.operation);
  return out;
}

std::size_t TarnRecordingPurchasesPort::count(Operation operation) const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& call) { return call.operation == operation; }));
}

// Searches from the newest call backwards. The pointer is into calls_ and may dangle once another
// call is recorded.
const TarnRecordingPurchasesPort::Call* TarnRecordingPurchasesPort::last(Operation operation) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
    if (it->operation == operation) return &*it;
  }
  return nullptr;
}

void TarnRecordingPurchasesPort::completeAll() {
  // The shared pointers are copied out because a resumed task may record further calls, which
  // would invalidate iterators into calls_.
  std::vector<std::shared_ptr<TarnControlledCompletion>> open;
  for (const Call& call : calls_) open.push_back(call.completion);
  // The value has no effect on callers here, since the awaitable operations return void.
  for (const auto& completion : open) completion->complete(true);
}

TarnStoreObservation TarnRecordingPurchasesPort::observe(std::function<void()> changed) {
  return observers_.add(std::move(changed));
}

std::shared_ptr<TarnControlledCompletion> TarnRecordingPurchasesPort::record(Call call, bool awaited) {
  call.completion = std::make_shared<TarnControlledCompletion>();
  if (!awaited) call.completion->complete(true);
  // Copied before call is moved into the log, so the log and the waiting coroutine share one
  // completion.
  auto completion = call.completion;
  calls_.push_back(std::move(call));
  return completion;
}

void TarnRecordingPurchasesPort::startIfNeeded(bool forceEnable) {
  record({.operation = Operation::startIfNeeded, .forceEnable = forceEnable}, false);
}

asio::awaitable<void> TarnRecordingPurchasesPort::loadProducts() {
  auto completion = record({.operation = Operation::loadProducts}, true);
  co_await completion->wait();
}

asio::awaitable<void> TarnRecordingPurchasesPort::purchaseCreditPack(TarnAppleCreditPack pack, TarnLanguage language) {
  auto completion =
      record({.operation = Operation::purchaseCreditPack, .pack = std::move(pack), .language = language}, true);
  co_await completion->wait();
}

asio::awaitable<void> TarnRecordingPurchasesPort::reconcilePendingCreditReceipts(TarnLanguage language) {
  auto completion = record({.operation = Operation::reconcilePendingCreditReceipts, .language = language}, true);
  co_await completion->wait();
}

asio::awaitable<void> TarnRecordingPurchasesPort::restorePurchases(TarnLanguage language) {
  auto completion = record({.operation = Operation::restorePurchases, .language = language}, true);
  co_await completion->wait();
}

}  // namespace tarn
