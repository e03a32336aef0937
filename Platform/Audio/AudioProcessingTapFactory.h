#pragma once
// Makes audio processing taps. Creation can fail; callers get the status and no tap. Injectable, so that the
// failure paths of the code that builds taps can be tested: derive and override create().
#include <cstdint>
#include <memory>

#include "Platform/Audio/AudioProcessingTap.h"
#include "Platform/Audio/AudioProcessingTapCallbacks.h"
#include "Platform/Audio/AudioStatus.h"

namespace platform {

struct AudioProcessingTapCreation {
  AudioStatus status = audioStatusNoError;
  // Present exactly when status is audioStatusNoError. Init has run only for a tap that is returned.
  std::shared_ptr<AudioProcessingTap> tap;
};

class AudioProcessingTapFactory {
 public:
  // The tap runs before the host's own effects.
  static constexpr std::uint32_t creationFlagPreEffects = 1u << 0;
  // The tap runs after the host's own effects.
  static constexpr std::uint32_t creationFlagPostEffects = 1u << 1;

  virtual ~AudioProcessingTapFactory() = default;
  // Refuses (audioStatusInvalidCallbacks) a record of an unknown version, without a process callback, or with
  // both or neither of the effect-order flags.
  virtual AudioProcessingTapCreation create(const AudioProcessingTapCallbacks& callbacks, std::uint32_t flags);

  // The factory of real, in-process taps.
  static AudioProcessingTapFactory& standard();
};

}  // namespace platform
