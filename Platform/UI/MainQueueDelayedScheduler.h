#pragma once
// Runs delayed work on the main queue with a steady timer; work still pending when the queue stops never runs.
#include "Platform/UI/DelayedScheduler.h"

namespace platform::ui {

class MainQueueDelayedScheduler : public DelayedScheduler {
 public:
  void schedule(double seconds, std::function<void()> work) override;
};

}  // namespace platform::ui
