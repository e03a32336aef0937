#pragma once
// A cancellation handle for one streamed HTTP transfer. cancel() may be called from any thread at any
// time; a transfer that is waiting for bytes is woken at once rather than at its next poll.
#include <atomic>
#include <functional>
#include <mutex>

namespace platform {

class HttpCancellation {
 public:
  void cancel();
  bool isCancelled() const { return cancelled_.load(); }

  // The transport's wake-up for the time of one transfer; cleared (null) before the transfer's
  // resources go. Called at once when the handle is already cancelled.
  void setWaker(std::function<void()> waker);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::function<void()> waker_;
};

}  // namespace platform
