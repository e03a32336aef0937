/*
 * cancel() sets the flag before locking and setWaker() checks it under the lock, so neither order
 * misses a wake-up.
 */
#include "Platform/Net/HttpCancellation.h"

namespace platform {

void HttpCancellation::cancel() {
  cancelled_.store(true);
  std::lock_guard lock(mutex_);
  if (waker_) waker_();
}

void HttpCancellation::setWaker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
  if (waker_ && cancelled_.load()) waker_();
}

}  // namespace platform
