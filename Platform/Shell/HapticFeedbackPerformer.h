#pragma once
// Plays haptic taps. Linux has no haptic trackpad, so the application's performer is the no-op one; tests give
// views a recorder.
#include <memory>

#include "Platform/Shell/HapticFeedbackPattern.h"

namespace platform::shell {

class HapticFeedbackPerformer {
 public:
  virtual ~HapticFeedbackPerformer() = default;
  virtual void perform(HapticFeedbackPattern pattern, HapticPerformanceTime time) = 0;

  // The application's performer (a no-op here).
  static std::shared_ptr<HapticFeedbackPerformer> shared();
};

}  // namespace platform::shell
