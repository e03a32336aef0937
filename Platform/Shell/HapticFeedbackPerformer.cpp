/*
 * Hands out one silent performer for the whole process, made on the first call and shared by later
 * callers.
 */
#include "Platform/Shell/HapticFeedbackPerformer.h"

#include "Platform/Shell/SilentHapticFeedbackPerformer.h"

namespace platform::shell {

std::shared_ptr<HapticFeedbackPerformer> HapticFeedbackPerformer::shared() {
  static const std::shared_ptr<HapticFeedbackPerformer> performer = std::make_shared<SilentHapticFeedbackPerformer>();
  return performer;
}

}  // namespace platform::shell
