/*
 * Hands text deltas from a producer thread to one consumer through a queue guarded by a mutex.
 * push, finish and terminate change the state and then wake whoever waits: next() on the condition
 * variable, nextAsync() through the stored waiter. Buffered deltas are delivered before a failure
 * or the end is reported.
 */
#include "TarnKit/Cloud/TarnAIChatStream.h"

#include <atomic>
#include <utility>

#include "Platform/Concurrency/MainQueue.h"

namespace tarn {

// Expects the lock held and releases it before calling out, so the waiter never runs under the
// mutex. Emptying the member first makes each waiter fire once.
void TarnAIChatStream::State::wakeWaiter(std::unique_lock<std::mutex>& lock) {
  std::function<void()> wake = std::move(waiter);
  waiter = nullptr;
  lock.unlock();
  changed.notify_all();
  if (wake) wake();
}

void TarnAIChatStream::State::push(std::string delta) {
  std::unique_lock lock(mutex);
  if (finished) return;
  deltas.push_back(std::move(delta));
  wakeWaiter(lock);
}

void TarnAIChatStream::State::finish(std::exception_ptr failure) {
  std::unique_lock lock(mutex);
  if (finished) return;
  finished = true;
  error = std::move(failure);
  wakeWaiter(lock);
}

void TarnAIChatStream::State::terminate() {
  cancellation->cancel();
  std::unique_lock lock(mutex);
  // A cancelled stream ends here: what is still buffered is no longer wanted.
  deltas.clear();
  if (!finished) {
    finished = true;
    error = nullptr;
  }
  wakeWaiter(lock);
}

TarnAIChatStream::TarnAIChatStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

TarnAIChatStream& TarnAIChatStream::operator=(TarnAIChatStream&& other) noexcept {
  if (this != &other) {
    // The old stream's destructor cancels and joins its producer when this block ends.
    TarnAIChatStream old(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

TarnAIChatStream::~TarnAIChatStream() {
  if (!state_) return;
  state_->terminate();
  if (state_->producer.joinable()) {
    // A thread cannot join itself, so a stream destroyed on its own producer thread detaches it.
    if (state_->producer.get_id() == std::this_thread::get_id()) state_->producer.detach();
    else state_->producer.join();
  }
}

void TarnAIChatStream::cancel() {
  if (state_) state_->terminate();
}

std::optional<std::string> TarnAIChatStream::next() {
  if (!state_) return std::nullopt;
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return !state_->deltas.empty() || state_->finished; });
  if (!state_->deltas.empty()) {
    std::string delta = std::move(state_->deltas.front());
    state_->deltas.pop_front();
    return delta;
  }
  // Taking the error out makes the next call return nullopt.
  if (state_->error) std::rethrow_exception(std::exchange(state_->error, nullptr));
  return std::nullopt;
}

asio::awaitable<std::optional<std::string>> TarnAIChatStream::nextAsync() {
  // This copy keeps the state alive while the coroutine is suspended.
  const std::shared_ptr<State> state = state_;
  if (!state) co_return std::nullopt;
  while (true) {
    {
      std::unique_lock lock(state->mutex);
      if (!state->deltas.empty()) {
        std::string delta = std::move(state->deltas.front());
        state->deltas.pop_front();
        co_return delta;
      }
      if (state->finished) {
        if (state->error) std::rethrow_exception(std::exchange(state->error, nullptr));
        co_return std::nullopt;
      }
    }
    // Wait for the producer's next push or finish; the handler resumes the coroutine on its own executor.
    auto initiation = [state](auto handler) {
      // std::function needs a copyable target, and the handler may be move-only.
      auto shared = std::make_shared<decltype(handler)>(std::move(handler));
      auto executor = asio::get_associated_executor(*shared);
      auto tracked = asio::prefer(executor, asio::execution::outstanding_work.tracked);
      auto slot = asio::get_associated_cancellation_slot(*shared);
      auto resumed = std::make_shared<std::atomic<bool>>(false);
      auto resume = [shared, tracked, slot, resumed]() mutable {
        // Only the first call resumes; a completion handler must run exactly once.
        if (resumed->exchange(true)) return;
        platform::postHandingOverWork(tracked, [shared = std::move(shared), slot]() mutable {
          if (slot.is_connected()) slot.clear();
          std::move (*shared)();
        });
      };
      if (slot.is_connected()) {
        const std::weak_ptr<State> weak = state;
        slot.assign([weak](asio::cancellation_type) {
          if (auto owner = weak.lock()) owner->terminate();
        });
      }
      std::unique_lock lock(state->mutex);
      // Checks again under the lock, because a push may have arrived since the loop's check, when
      // no waiter was registered; without this the coroutine could sleep beside a full queue.
      if (!state->deltas.empty() || state->finished) {
        lock.unlock();
        resume();
      } else {
        state->waiter = resume;
      }
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(std::move(initiation), asio::use_awaitable);
  }
}

}  // namespace tarn
