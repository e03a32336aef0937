#pragma once
// What an audio mix does to one track: here, the processing tap put on it.
#include <cstdint>
#include <memory>

#include "Platform/Audio/AudioProcessingTap.h"

namespace platform {

struct AudioMixInputParameters {
  std::int32_t trackID = 0;
  std::shared_ptr<AudioProcessingTap> audioTapProcessor;
};

}  // namespace platform
