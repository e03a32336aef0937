#pragma once
// Serves the main queue from a test until a condition holds or a deadline passes, so that tests of
// main-thread objects wait for their tasks without sleeping for a fixed time.
#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>

#include <asio.hpp>

#include "Platform/Concurrency/MainQueue.h"

namespace strevio::test {

// True as soon as the condition holds (checked before each piece of work); false at the deadline.
inline bool serveMainQueueUntil(const std::function<bool()>& condition,
                                std::chrono::steady_clock::duration timeout = std::chrono::seconds(20)) {
  asio::io_context& queue = platform::MainQueue::context();
  if (queue.stopped()) queue.restart();
  // Without work queued run_one_for would return at once; the guard makes it wait for posted work.
  auto guard = asio::make_work_guard(queue);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // A short slice: conditions that other threads make true are noticed without queued work.
    queue.run_one_for(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(5)));
    if (queue.stopped()) queue.restart();
  }
  return true;
}

// Serves the main queue for the given time whatever happens; for checks that something does NOT occur.
inline void serveMainQueueFor(std::chrono::steady_clock::duration duration) {
  serveMainQueueUntil([] { return false; }, duration);
}

// True when the error is the one a cancelled main-queue task ends with (operation_aborted).
inline bool isCancellationError(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const asio::system_error& failure) {
    return failure.code() == asio::error::operation_aborted;
  } catch (...) {
  }
  return false;
}

}  // namespace strevio::test
