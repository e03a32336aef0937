/*
 * Provides a real clock, which reads the system time and blocks the calling thread, and a manual
 * one that only does arithmetic on a stored date. Both sleep methods use the same filter, so an
 * interval ignored by one is ignored by the other. The manual clock guards its date and its slept
 * sum with one mutex.
 */
#include "Platform/Concurrency/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace platform {
namespace {

// Longer sleeps are cut to this, which keeps the conversion to nanoseconds in range.
constexpr double maximumSleep = 1e9;

bool sleeps(double seconds) { return std::isfinite(seconds) && seconds > 0; }

class SystemClock final : public Clock {
 public:
  Date now() const override {
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return Date(std::chrono::duration<double>(sinceEpoch).count());
  }

  void sleep(double seconds) override {
    if (!sleeps(seconds)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, maximumSleep)));
  }
};

}  // namespace

Clock& Clock::system() {
  static SystemClock clock;
  return clock;
}

Date ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::sleep(double seconds) {
  if (!sleeps(seconds)) return;
  std::lock_guard lock(mutex_);
  now_ = now_.addingTimeInterval(seconds);
  slept_ += seconds;
}

void ManualClock::advance(double seconds) {
  std::lock_guard lock(mutex_);
  // A negative interval moves the time back. slept_ stays as it is: after sleep(2) and advance(3)
  // the date is 5 seconds later, but totalSlept() returns 2.
  if (std::isfinite(seconds)) now_ = now_.addingTimeInterval(seconds);
}

double ManualClock::totalSlept() const {
  std::lock_guard lock(mutex_);
  return slept_;
}

}  // namespace platform
