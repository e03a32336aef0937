#pragma once
// Puts an equalizer tap on each audio track of an item. A track whose tap cannot be made plays without one.
#include <optional>
#include <vector>

#include "Platform/Audio/AudioAssetTrack.h"
#include "Platform/Audio/AudioProcessingTapFactory.h"
#include "StrevioCore/Engine/AudioMixWithTaps.h"
#include "StrevioCore/Models/AudioEqualizerConfig.h"

namespace strevio::AudioMixTapBuilder {

// Absent for no tracks, or when no track could be tapped.
std::optional<AudioMixWithTaps> buildAudioMix(
    const std::vector<platform::AudioAssetTrack>& tracks, const AudioEqualizerConfig& initialConfig,
    platform::AudioProcessingTapFactory& factory = platform::AudioProcessingTapFactory::standard());

}  // namespace strevio::AudioMixTapBuilder
