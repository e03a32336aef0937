/*
 * Checks a callbacks record and its flags before building a shared tap, so the client's init never
 * runs for a refused request.
 */
#include "Platform/Audio/AudioProcessingTapFactory.h"

namespace platform {

AudioProcessingTapCreation AudioProcessingTapFactory::create(const AudioProcessingTapCallbacks& callbacks,
                                                            std::uint32_t flags) {
  // Only the two order bits are judged; others pass through to the tap. Flags 5 gives order 1 and
  // is accepted, flags 3 gives 3 and is refused.
  const std::uint32_t order = flags & (creationFlagPreEffects | creationFlagPostEffects);
  const bool oneOrder = order == creationFlagPreEffects || order == creationFlagPostEffects;
  if (callbacks.version != AudioProcessingTapCallbacks::version0 || !callbacks.process || !oneOrder) {
    return {audioStatusInvalidCallbacks, nullptr};
  }
  return {audioStatusNoError, std::make_shared<AudioProcessingTap>(callbacks, flags)};
}

AudioProcessingTapFactory& AudioProcessingTapFactory::standard() {
  static AudioProcessingTapFactory factory;
  return factory;
}

}  // namespace platform
