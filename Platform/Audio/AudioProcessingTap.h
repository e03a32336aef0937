#pragma once
// An audio processing tap: a client's callbacks put into a host's render chain. The tap is shared
// (std::shared_ptr); finalize runs when the last owner lets go. The host side (prepare, process, unprepare,
// the source of audio) is public so that a player, or a test, can drive the chain.
#include <cstdint>
#include <memory>

#include "Platform/Audio/AudioBufferList.h"
#include "Platform/Audio/AudioProcessingTapCallbacks.h"
#include "Platform/Audio/AudioSourceAudioCallback.h"
#include "Platform/Audio/AudioStatus.h"
#include "Platform/Audio/AudioStreamFormat.h"

namespace platform {

class AudioProcessingTap {
 public:
  // Keeps the callbacks and runs init. Use an AudioProcessingTapFactory rather than calling this directly.
  explicit AudioProcessingTap(const AudioProcessingTapCallbacks& callbacks, std::uint32_t creationFlags);
  // Unprepares a prepared tap, then runs finalize.
  ~AudioProcessingTap();
  AudioProcessingTap(const AudioProcessingTap&) = delete;
  AudioProcessingTap& operator=(const AudioProcessingTap&) = delete;

  // What init stored for the client.
  void* storage() const { return storage_; }
  std::uint32_t creationFlags() const { return creationFlags_; }

  // Client side, inside the process callback: fills the list with the source's audio. Without a source, or
  // outside a process call, nothing is delivered and audioStatusNoSource comes back.
  AudioStatus getSourceAudio(long numberFrames, AudioBufferList& bufferListInOut, std::uint32_t* flagsOut,
                             long* numberFramesOut);

  // Host side.
  void setSourceAudio(AudioSourceAudioCallback source);
  // Runs prepare with the stream's format; a tap already prepared is unprepared first.
  void prepare(long maxFrames, const AudioStreamFormat& processingFormat);
  bool isPrepared() const { return prepared_; }
  // Runs process for one render cycle. A tap that is not prepared delivers nothing (0 frames).
  void process(long numberFrames, std::uint32_t flags, AudioBufferList& bufferListInOut, long* numberFramesOut,
               std::uint32_t* flagsOut);
  // Runs unprepare when the tap is prepared; otherwise does nothing.
  void unprepare();

 private:
  AudioProcessingTapCallbacks callbacks_;
  std::uint32_t creationFlags_;
  void* storage_ = nullptr;
  AudioSourceAudioCallback source_;
  bool prepared_ = false;
  bool processing_ = false;
};

}  // namespace platform
