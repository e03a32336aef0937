/*
 * Gives each piece of work its own one-shot timer on the main queue's context, so scheduling again
 * replaces nothing.
 */
#include "Platform/UI/MainQueueDelayedScheduler.h"

#include <chrono>
#include <memory>

#include "Platform/Concurrency/MainQueue.h"

namespace platform::ui {

void MainQueueDelayedScheduler::schedule(double seconds, std::function<void()> work) {
  auto timer = std::make_shared<asio::steady_timer>(MainQueue::context());
  // A negative delay becomes 0, yet the work still runs from the timer's handler, not inside this
  // call.
  const auto delay = std::chrono::duration<double>(seconds > 0 ? seconds : 0);
  timer->expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay));
  // The handler keeps the timer alive until it fires.
  timer->async_wait([timer, work = std::move(work)](const std::error_code& error) {
    if (!error && work) work();
  });
}

}  // namespace platform::ui
