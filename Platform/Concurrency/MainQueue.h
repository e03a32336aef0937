#pragma once
// The one concurrency convention: the main queue is an asio::io_context run on the main thread;
// background work runs on one shared asio::thread_pool; serial queues are one-thread queues
// (DedicatedSerialQueue) named by their labels, so a caller that waits on one never holds a pool
// thread it needs; asynchronous operations are asio::awaitable<T> coroutines.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <asio.hpp>

namespace platform {

class MainQueue {
 public:
  static asio::io_context& context();
  // Runs the coroutine on the main queue and serves the queue until it finishes; rethrows its exception.
  // Work posted from other threads keeps being served while the coroutine waits.
  static void runUntilComplete(asio::awaitable<void> task);
  static void post(std::function<void()> work);
};

class WorkerPool {
 public:
  // One pool for the process, as many threads as the hardware runs at once (at least two).
  static asio::thread_pool& shared();
  // A program that runs one task at a time asks for fewer threads (at least two) before the pool's first
  // use, so that starting does not cost a thread per core; later calls change nothing.
  static void setThreadCountBeforeFirstUse(unsigned threads);
};

// Posts `function` to the context of `tracked`, an executor that tracks outstanding work, and hands that
// executor over to the posted handler, so the work ends on the context once the handler has run. A thread
// that completes an operation for a context keeps nothing of it after the post: the awaiting side may resume,
// finish and destroy the context before the thread's own closures are destroyed.
template <typename F>
void postHandingOverWork(asio::any_io_executor& tracked, F function) {
  const asio::any_io_executor untracked = asio::prefer(tracked, asio::execution::outstanding_work.untracked);
  asio::post(untracked,
             [work = std::move(tracked), function = std::move(function)]() mutable { std::move(function)(); });
}

// Runs a blocking function on the worker pool and resumes the awaiting coroutine on its own executor
// with the result (or the exception). The result travels in an optional, so it needs to be movable but
// not default-constructible.
//
// With g++ 12, name the closure and move it in: a closure with non-trivial captures written inside the
// co_await expression is destroyed twice by the awaiting coroutine.
//   auto work = [path] { return readIndex(path); };
//   auto index = co_await runOnWorker(std::move(work));
//
// With onCancel, a cancellation of the awaiting coroutine (MainTask::cancel) calls onCancel at once, on
// the cancelling thread, so that the work can end early (a transfer's HttpCancellation, say); once the
// work has ended the coroutine throws asio::system_error with operation_aborted, whatever it returned.
template <typename F>
auto runOnWorker(F function, std::function<void()> onCancel) -> asio::awaitable<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  static_assert(!std::is_reference_v<R>, "runOnWorker returns values; a reference would outlive its thread");
  using Result = std::conditional_t<std::is_void_v<R>, std::monostate, std::optional<R>>;
  // The work's exception travels as a value, so that a cancellation can take its place.
  struct Outcome {
    std::exception_ptr error;
    Result result;
  };

  auto executor = co_await asio::this_coro::executor;
  // The tracked executor keeps the awaiting context's run() going while the worker is busy.
  auto tracked = asio::prefer(executor, asio::execution::outstanding_work.tracked);
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  auto initiation = [function = std::optional<F>(std::move(function)), tracked, onCancel = std::move(onCancel),
                     cancelled](auto handler) mutable {
    auto slot = asio::get_associated_cancellation_slot(handler);
    if (onCancel && slot.is_connected())
      slot.assign([onCancel, cancelled](asio::cancellation_type) {
        cancelled->store(true);
        onCancel();
      });
    asio::post(WorkerPool::shared(), [function = std::move(function), handler = std::move(handler), tracked,
                                      slot]() mutable {
      std::exception_ptr error;
      Result result{};
      try {
        if constexpr (std::is_void_v<R>) {
          std::move (*function)();
        } else {
          result.emplace(std::move(*function)());
        }
      } catch (...) {
        error = std::current_exception();
      }
      // The work and what it holds are released before the caller resumes, not whenever this
      // closure happens to be destroyed on the worker.
      function.reset();
      postHandingOverWork(tracked, [handler = std::move(handler), error, result = std::move(result), slot]() mutable {
        if (slot.is_connected()) slot.clear();
        std::move(handler)(Outcome{error, std::move(result)});
      });
    });
  };
  Outcome outcome = co_await asio::async_initiate<const asio::use_awaitable_t<>, void(Outcome)>(std::move(initiation),
                                                                                                asio::use_awaitable);
  if (cancelled->load()) throw asio::system_error(asio::error::operation_aborted);
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<R>) {
    co_return std::move(*outcome.result);
  }
}

// Without onCancel. A plain function, not a coroutine: the empty onCancel is no temporary of a co_await.
template <typename F>
auto runOnWorker(F function) -> asio::awaitable<std::invoke_result_t<F>> {
  return runOnWorker(std::move(function), std::function<void()>());
}

}  // namespace platform
