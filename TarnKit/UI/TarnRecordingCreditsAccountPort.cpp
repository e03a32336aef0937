/*
 * Operations go through record(), which appends a Call with its arguments and a completion; the
 * awaitable ones then suspend on that completion, while the rest get one that is already complete.
 * The snapshot and the observers stand apart from this log: setSnapshot, update and the top-up
 * sheet flag write the snapshot first and notify afterwards, so an observer that reads snapshot()
 * sees the new value. Calls are never removed, so operations(), count() and last() look at the
 * whole history.
 */
#include "TarnKit/UI/TarnRecordingCreditsAccountPort.h"

#include <algorithm>

namespace tarn {

void TarnRecordingCreditsAccountPort::setSnapshot(TarnCreditsAccountSnapshot snapshot) {
  snapshot_ = std::move(snapshot);
  observers_.notify();
}

void TarnRecordingCreditsAccountPort::update(const std::function<void(TarnCreditsAccountSnapshot&)>& change) {
  // The snapshot is edited in place, so several field changes in one update reach the observers as
  // one notification.
  change(snapshot_);
  observers_.notify();
}

std::vector<TarnRecordingCreditsAccountPort::Operation> TarnRecordingCreditsAccountPort::operations() const {
  std::vector<Operation> out;
  for (const Call& call : calls_) out.push_back(call.operation);
  return out;
}

std::size_t TarnRecordingCreditsAccountPort::count(Operation operation) const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& call) { return call.operation == operation; }));
}

// The result points into calls_, so the next recorded call may reallocate the vector and leave it
// dangling; read it before running another operation.
const TarnRecordingCreditsAccountPort::Call* TarnRecordingCreditsAccountPort::last(Operation operation) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
    if (it->operation == operation) return &*it;
  }
  return nullptr;
}

// Completions that are already complete are not skipped. Calls recorded while the second loop runs
// are not in the copy and stay open.
void TarnRecordingCreditsAccountPort::completeAll(bool result) {
  // Copies: a resumed task may record further calls.
  std::vector<std::shared_ptr<TarnControlledCompletion>> open;
  for (const Call& call : calls_) open.push_back(call.completion);
  for (const auto& completion : open) completion->complete(result);
}

TarnStoreObservation TarnRecordingCreditsAccountPort::observe(std::function<void()> changed) {
  return observers_.add(std::move(changed));
}

std::shared_ptr<TarnControlledCompletion> TarnRecordingCreditsAccountPort::record(Call call, bool awaited) {
  call.completion = std::make_shared<TarnControlledCompletion>();
  // Completed before it is stored, so calls() never shows an open completion for an operation that
  // does not wait.
  if (!awaited) call.completion->complete(true);
  // Taken before the move below empties call. The caller's own pointer keeps the completion alive
  // however calls_ grows.
  auto completion = call.completion;
  calls_.push_back(std::move(call));
  return completion;
}

// An asio awaitable starts lazily: the call is recorded once the coroutine is awaited or spawned,
// not when refresh() is merely called.
asio::awaitable<void> TarnRecordingCreditsAccountPort::refresh() {
  auto completion = record({.operation = Operation::refresh}, true);
  co_await completion->wait();
}

asio::awaitable<void> TarnRecordingCreditsAccountPort::refreshIfStale(double maxAgeSeconds) {
  auto completion = record({.operation = Operation::refreshIfStale, .maxAgeSeconds = maxAgeSeconds}, true);
  co_await completion->wait();
}

asio::awaitable<void> TarnRecordingCreditsAccountPort::signOut() {
  auto completion = record({.operation = Operation::signOut}, true);
  co_await completion->wait();
}

void TarnRecordingCreditsAccountPort::startOneClickSignIn() {
  record({.operation = Operation::startOneClickSignIn}, false);
}
void TarnRecordingCreditsAccountPort::startDeviceSignIn() {
  record({.operation = Operation::startDeviceSignIn}, false);
}
void TarnRecordingCreditsAccountPort::cancelPendingSignIn() {
  record({.operation = Operation::cancelPendingSignIn}, false);
}

asio::awaitable<bool> TarnRecordingCreditsAccountPort::saveManualToken(std::string token) {
  auto completion = record({.operation = Operation::saveManualToken, .text = std::move(token)}, true);
  // The value the test passes to complete() becomes the answer, so complete(false) plays a failed
  // save.
  co_return co_await completion->wait();
}

asio::awaitable<bool> TarnRecordingCreditsAccountPort::saveAppBudget(std::optional<std::string> app,
                                                                     std::optional<double> dailyLimitCredits,
                                                                     std::optional<double> monthlyLimitCredits,
                                                                     std::optional<double> lowBalanceThresholdCredits) {
  auto completion = record({.operation = Operation::saveAppBudget,
                            .text = std::move(app),
                            .dailyLimitCredits = dailyLimitCredits,
                            .monthlyLimitCredits = monthlyLimitCredits,
                            .lowBalanceThresholdCredits = lowBalanceThresholdCredits},
                           true);
  co_return co_await completion->wait();
}

asio::awaitable<bool> TarnRecordingCreditsAccountPort::deleteAppBudget(std::optional<std::string> app) {
  // A missing app leaves text empty, just as in operations that take no text; the operation tells
  // them apart.
  auto completion = record({.operation = Operation::deleteAppBudget, .text = std::move(app)}, true);
  co_return co_await completion->wait();
}

void TarnRecordingCreditsAccountPort::openTopUpPage(TarnLanguage language) {
  record({.operation = Operation::openTopUpPage, .language = language}, false);
}

void TarnRecordingCreditsAccountPort::openBudgetsPage(TarnLanguage language) {
  record({.operation = Operation::openBudgetsPage, .language = language}, false);
}

void TarnRecordingCreditsAccountPort::setShowAppleCreditTopUpSheet(bool shown) {
  record({.operation = Operation::setShowAppleCreditTopUpSheet, .flag = shown}, false);
  // The one field the views write: it changes as the store's does.
  snapshot_.showAppleCreditTopUpSheet = shown;
  // Observers are notified even when the flag already had this value.
  observers_.notify();
}

}  // namespace tarn
