#pragma once
// The clock and the sleep that time-outs, intervals and freshness checks go through, so that tests
// can drive time by hand instead of waiting.
#include <mutex>

#include "Platform/Foundation/Date.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;
  // Negative and non-finite intervals do not sleep.
  virtual void sleep(double seconds) = 0;

  // The wall clock and real sleeps.
  static Clock& system();
};

// A clock for tests: time stands still until advanced, and sleeping advances it at once.
class ManualClock : public Clock {
 public:
  explicit ManualClock(Date start = Date(0)) : now_(start) {}
  Date now() const override;
  void sleep(double seconds) override;
  void advance(double seconds);
  // The sum of every interval slept so far.
  double totalSlept() const;

 private:
  mutable std::mutex mutex_;
  Date now_;
  double slept_ = 0;
};

}  // namespace platform
