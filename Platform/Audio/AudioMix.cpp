/*
 * Finds a track's parameters by linear search; the first match wins, and the pointer refers into
 * inputParameters.
 */
#include "Platform/Audio/AudioMix.h"

namespace platform {

const AudioMixInputParameters* AudioMix::parametersForTrack(std::int32_t trackID) const {
  for (const AudioMixInputParameters& parameters : inputParameters) {
    if (parameters.trackID == trackID) return &parameters;
  }
  return nullptr;
}

}  // namespace platform
