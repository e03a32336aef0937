#pragma once
// Runs work on the main queue after a delay.
#include <functional>

namespace platform::ui {

class DelayedScheduler {
 public:
  virtual ~DelayedScheduler() = default;
  virtual void schedule(double seconds, std::function<void()> work) = 0;
};

}  // namespace platform::ui
