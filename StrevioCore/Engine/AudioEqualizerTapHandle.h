#pragma once
// One tapped audio track's equalizer: the main thread hands configurations in through updateConfig(); the
// tap's callbacks, on the audio render thread, take the newest one at the start of a render cycle and run the
// DSP. The lock guards only the shared {configuration, version} pair and is held just long enough to compare
// or copy it.
#include <cstdint>
#include <memory>
#include <mutex>

#include "Platform/Audio/AudioProcessingTapCallbacks.h"
#include "StrevioCore/Engine/AudioEqualizerDSP.h"
#include "StrevioCore/Models/AudioEqualizerConfig.h"

namespace strevio {

class AudioEqualizerTapHandle {
 public:
  explicit AudioEqualizerTapHandle(const AudioEqualizerConfig& initialConfig);
  AudioEqualizerTapHandle(const AudioEqualizerTapHandle&) = delete;
  AudioEqualizerTapHandle& operator=(const AudioEqualizerTapHandle&) = delete;

  // Main thread. Clamps; a configuration equal to the shared one changes nothing (the version stays).
  void updateConfig(const AudioEqualizerConfig& config);
  // The shared version: 1 at the start, one more per accepted change.
  std::uint64_t version() const;

  // The tap callbacks running this handle. The record's client pointer holds one more reference to the handle;
  // the tap's finalize releases it, or releaseTapClient() when no tap is made from the record.
  static platform::AudioProcessingTapCallbacks makeTapCallbacks(const std::shared_ptr<AudioEqualizerTapHandle>& handle);
  static void releaseTapClient(const platform::AudioProcessingTapCallbacks& callbacks);

  // Render-thread state, for inspection while no render cycle runs.
  const AudioEqualizerDSP& dsp() const { return dsp_; }
  std::uint64_t appliedVersion() const { return appliedVersion_; }
  bool isFloatPCM() const { return isFloatPCM_; }
  bool isNonInterleaved() const { return isNonInterleaved_; }
  int streamChannels() const { return streamChannels_; }

 private:
  struct SharedState {
    AudioEqualizerConfig config;
    std::uint64_t version;
  };
  struct TapCallbacks;
  friend struct TapCallbacks;

  // Render thread: takes the newest shared configuration when the version moved.
  void syncDSPConfigOnAudioThread();

  mutable std::mutex stateLock_;
  SharedState shared_;
  AudioEqualizerDSP dsp_;
  std::uint64_t appliedVersion_ = 0;
  bool isFloatPCM_ = true;
  bool isNonInterleaved_ = true;
  int streamChannels_ = 2;
  // Where the render thread copies the shared configuration; reusing it keeps the copy free of allocation.
  AudioEqualizerConfig pendingConfig_;
};

}  // namespace strevio
