#include "StrevioCore/Engine/AudioMixTapBuilder.h"

#include <memory>
#include <utility>

namespace strevio::AudioMixTapBuilder {

std::optional<AudioMixWithTaps> buildAudioMix(const std::vector<platform::AudioAssetTrack>& tracks,
                                              const AudioEqualizerConfig& initialConfig,
                                              platform::AudioProcessingTapFactory& factory) {
  if (tracks.empty()) return std::nullopt;
  AudioMixWithTaps result;
  for (const platform::AudioAssetTrack& track : tracks) {
    auto handle = std::make_shared<AudioEqualizerTapHandle>(initialConfig);
    const platform::AudioProcessingTapCallbacks callbacks = AudioEqualizerTapHandle::makeTapCallbacks(handle);
    platform::AudioProcessingTapCreation creation =
        factory.create(callbacks, platform::AudioProcessingTapFactory::creationFlagPostEffects);
    if (creation.status != platform::audioStatusNoError || !creation.tap) {
      // A tap that came back with an error releases the record's reference in its finalize; without a tap
      // nothing holds it, so it goes here. Ours goes with `handle`.
      if (!creation.tap) AudioEqualizerTapHandle::releaseTapClient(callbacks);
      continue;
    }
    result.mix.inputParameters.push_back({track.trackID, std::move(creation.tap)});
    result.handles.push_back(std::move(handle));
  }
  if (result.mix.inputParameters.empty()) return std::nullopt;
  return result;
}

}  // namespace strevio::AudioMixTapBuilder
