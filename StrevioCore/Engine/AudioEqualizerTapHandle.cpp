/*
 * Runs an equalizer inside an audio processing tap. makeTapCallbacks() puts a heap-held shared_ptr
 * into the callbacks record; init makes it the tap's storage, and prepare, process and unprepare
 * reach the handle through it until finalize deletes it. A configuration travels from
 * updateConfig() through shared_, under the lock, to syncDSPConfigOnAudioThread(), which compares
 * versions and passes a copy to the DSP. Process chooses its sample layout from the format flags
 * that prepare recorded.
 */
#include "StrevioCore/Engine/AudioEqualizerTapHandle.h"

#include <algorithm>
#include <cstddef>

#include "Platform/Audio/AudioProcessingTap.h"

namespace strevio {

using platform::AudioBufferList;
using platform::AudioProcessingTap;
using platform::AudioStreamFormat;

// The five callbacks of the tap. The tap's storage is the heap-held reference that the callbacks record carried.
struct AudioEqualizerTapHandle::TapCallbacks {
  static AudioEqualizerTapHandle& handleOf(AudioProcessingTap* tap) {
    // The first dereference yields the shared_ptr, the second the handle. No reference count
    // changes, so the result is valid only until finalize.
    return **static_cast<std::shared_ptr<AudioEqualizerTapHandle>*>(tap->storage());
  }

  // The pointer is handed on, not copied into a new reference: the storage and the record's
  // clientInfo name one heap object, which must be deleted exactly once.
  static void tarnTapInit(AudioProcessingTap*, void* clientInfo, void** tapStorageOut) { *tapStorageOut = clientInfo; }

  static void tarnTapFinalize(AudioProcessingTap* tap) {
    delete static_cast<std::shared_ptr<AudioEqualizerTapHandle>*>(tap->storage());
  }

  static void tarnTapPrepare(AudioProcessingTap* tap, long, const AudioStreamFormat* format) {
    AudioEqualizerTapHandle& handle = handleOf(tap);
    handle.isFloatPCM_ = format->bitsPerChannel == 32 && (format->formatFlags & AudioStreamFormat::flagIsFloat) != 0;
    handle.isNonInterleaved_ = (format->formatFlags & AudioStreamFormat::flagIsNonInterleaved) != 0;
    // Held to 1..maximumChannelCount. The minimum is taken on unsigned values, before the cast, so
    // a huge count cannot turn negative.
    handle.streamChannels_ =
        format->channelsPerFrame == 0
            ? 1
            : static_cast<int>(std::min<std::uint32_t>(format->channelsPerFrame, AudioEqualizerDSP::maximumChannelCount));
    handle.dsp_.configure(format->sampleRate > 0 ? format->sampleRate : 48000, handle.streamChannels_);
    handle.dsp_.resetState();
    // On the first prepare this copies the configuration, because appliedVersion_ is still 0 and
    // the shared version is at least 1.
    handle.syncDSPConfigOnAudioThread();
  }

  static void tarnTapUnprepare(AudioProcessingTap* tap) { handleOf(tap).dsp_.resetState(); }

  static void tarnTapProcess(AudioProcessingTap* tap, long numberFrames, std::uint32_t, AudioBufferList* bufferList,
                             long* numberFramesOut, std::uint32_t* flagsOut) {
    if (tap->getSourceAudio(numberFrames, *bufferList, flagsOut, numberFramesOut) != platform::audioStatusNoError) {
      return;
    }
    const long delivered = *numberFramesOut;
    if (delivered < 1) return;
    AudioEqualizerTapHandle& handle = handleOf(tap);
    // Comes before the bypass test, so a change that switches the equalizer on or off already
    // counts in this cycle.
    handle.syncDSPConfigOnAudioThread();
    AudioEqualizerDSP& dsp = handle.dsp_;
    if (!handle.isFloatPCM_ || dsp.config().isBypassed()) return;

    auto& buffers = bufferList->buffers;
    // Sample counts fit an int: a render cycle is far below 2^31 frames, and the count is held to that anyway.
    const auto samplesIn = [delivered](const platform::AudioBuffer& buffer, std::uint32_t channels) {
      // Samples per channel that the buffer has room for: 4096 bytes with 2 channels give 4096 / 4
      // / 2 = 512.
      const long floats = static_cast<long>(buffer.dataByteSize / sizeof(float) / channels);
      return static_cast<int>(std::min({delivered, floats, 0x7fffffffL}));
    };
    if (handle.isNonInterleaved_) {
      if (dsp.config().monoDownmix && buffers.size() > 1 && buffers[0].data && buffers[1].data) {
        auto* left = static_cast<float*>(buffers[0].data);
        auto* right = static_cast<float*>(buffers[1].data);
        const int count = std::min(samplesIn(buffers[0], 1), samplesIn(buffers[1], 1));
        // Both channels receive the average, so 0.8 and 0.2 become 0.5 each; this happens before
        // the filters run.
        for (int i = 0; i < count; ++i) left[i] = right[i] = (left[i] + right[i]) * 0.5f;
      }
      // The buffer's index serves as the DSP's channel number; buffers past the maximum keep their
      // samples as they are.
      for (std::size_t i = 0; i < buffers.size() && i < AudioEqualizerDSP::maximumChannelCount; ++i) {
        if (buffers[i].data) dsp.processChannel(static_cast<int>(i), static_cast<float*>(buffers[i].data),
                                                samplesIn(buffers[i], 1));
      }
      return;
    }
    if (buffers.empty() || !buffers[0].data) return;
    // A count of 0 is taken as 1, which also keeps samplesIn() from dividing by zero.
    const std::uint32_t channels = buffers[0].numberChannels > 1 ? buffers[0].numberChannels : 1;
    dsp.processInterleaved(static_cast<float*>(buffers[0].data), samplesIn(buffers[0], channels),
                           static_cast<int>(std::min<std::uint32_t>(channels, 0x7fffffff)));
  }
};

// The later initialisers read shared_, so it must stay declared before dsp_ and pendingConfig_ in
// the class.
AudioEqualizerTapHandle::AudioEqualizerTapHandle(const AudioEqualizerConfig& initialConfig)
    : shared_{initialConfig.clamped(), 1}, dsp_(48000, 2, shared_.config), pendingConfig_(shared_.config) {}

void AudioEqualizerTapHandle::updateConfig(const AudioEqualizerConfig& config) {
  AudioEqualizerConfig clamped = config.clamped();
  std::lock_guard lock(stateLock_);
  // Compared after clamping: two different out-of-range inputs that clamp to the same values count
  // as no change.
  if (clamped == shared_.config) return;
  shared_.config = std::move(clamped);
  ++shared_.version;
}

std::uint64_t AudioEqualizerTapHandle::version() const {
  std::lock_guard lock(stateLock_);
  return shared_.version;
}

void AudioEqualizerTapHandle::syncDSPConfigOnAudioThread() {
  std::uint64_t version = 0;
  {
    std::lock_guard lock(stateLock_);
    if (shared_.version == appliedVersion_) return;
    // The ten-band vector is copied into one of the same size: no allocation under the lock.
    pendingConfig_ = shared_.config;
    version = shared_.version;
  }
  // Runs outside the lock, so updateConfig() need not wait for the DSP. The version recorded next
  // is the one copied with the configuration; a change arriving meanwhile has a higher one and is
  // taken at the next sync.
  dsp_.updateConfig(pendingConfig_);
  appliedVersion_ = version;
}

platform::AudioProcessingTapCallbacks AudioEqualizerTapHandle::makeTapCallbacks(
    const std::shared_ptr<AudioEqualizerTapHandle>& handle) {
  platform::AudioProcessingTapCallbacks callbacks;
  callbacks.version = platform::AudioProcessingTapCallbacks::version0;
  callbacks.clientInfo = new std::shared_ptr<AudioEqualizerTapHandle>(handle);
  callbacks.init = &TapCallbacks::tarnTapInit;
  callbacks.finalize = &TapCallbacks::tarnTapFinalize;
  callbacks.prepare = &TapCallbacks::tarnTapPrepare;
  callbacks.unprepare = &TapCallbacks::tarnTapUnprepare;
  callbacks.process = &TapCallbacks::tarnTapProcess;
  return callbacks;
}

// Only for a record that no tap took over; after a finalize this would delete the same object
// twice.
void AudioEqualizerTapHandle::releaseTapClient(const platform::AudioProcessingTapCallbacks& callbacks) {
  delete static_cast<std::shared_ptr<AudioEqualizerTapHandle>*>(callbacks.clientInfo);
}

}  // namespace strevio
