#pragma once
#include "Platform/Shell/HapticFeedbackPerformer.h"

namespace platform::shell {

// Plays nothing: the performer of a machine without a haptic device.
class SilentHapticFeedbackPerformer final : public HapticFeedbackPerformer {
 public:
  void perform(HapticFeedbackPattern, HapticPerformanceTime) override {}
};

}  // namespace platform::shell
