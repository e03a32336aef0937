#pragma once
// The audio mix a player item plays with: input parameters for some of its tracks.
#include <cstdint>
#include <vector>

#include "Platform/Audio/AudioMixInputParameters.h"

namespace platform {

struct AudioMix {
  std::vector<AudioMixInputParameters> inputParameters;

  // The parameters for a track; null when the mix leaves the track alone.
  const AudioMixInputParameters* parametersForTrack(std::int32_t trackID) const;
};

}  // namespace platform
