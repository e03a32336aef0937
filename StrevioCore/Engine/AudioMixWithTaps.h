#pragma once
// An audio mix with an equalizer tap on some tracks, and the handles that change those taps' configuration,
// one per tapped track in track order.
#include <memory>
#include <vector>

#include "Platform/Audio/AudioMix.h"
#include "StrevioCore/Engine/AudioEqualizerTapHandle.h"

namespace strevio {

struct AudioMixWithTaps {
  platform::AudioMix mix;
  std::vector<std::shared_ptr<AudioEqualizerTapHandle>> handles;
};

}  // namespace strevio
