#pragma once
// A handle to a coroutine running on the main queue, with cooperative cancellation. Dropping the
// handle neither cancels nor waits: a task runs to its end unless someone cancels it.
//
// cancel() makes the task's pending cancellable wait (a steady_timer, say) end with operation_aborted,
// and from then on every co_await of an awaitable inside the task throws asio::system_error with
// operation_aborted, so a cancelled task unwinds at its next suspension. A task that must check before
// it acts reads its state without suspending (this await never throws):
//   if (MainTask::isCancelled(co_await asio::this_coro::cancellation_state)) co_return;
// Work already running on another thread (runOnWorker) is not interrupted; the task resumes when it
// ends and then sees the cancellation. A task cancelled before its first step does not run at all.
//
// Main thread only: spawn, cancel and the queries are called there.
#include <exception>
#include <memory>

#include <asio.hpp>

namespace platform {

class MainTask {
 public:
  // No task: cancel() does nothing, isFinished() is true.
  MainTask() = default;

  // Starts the coroutine on the main queue; its first step runs when the queue next serves work.
  static MainTask spawn(asio::awaitable<void> task);

  // Inside a coroutine started by spawn, given `co_await asio::this_coro::cancellation_state`: true once
  // its handle was cancelled.
  static bool isCancelled(const asio::cancellation_state& state);

  void cancel();
  bool isCancelled() const;
  bool isFinished() const;
  // The exception the coroutine ended with, other than the one cancellation throws; null otherwise.
  std::exception_ptr error() const;
  bool isValid() const { return state_ != nullptr; }

 private:
  struct State {
    asio::cancellation_signal signal;
    bool cancelled = false;
    bool finished = false;
    std::exception_ptr error;
  };

  explicit MainTask(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace platform
