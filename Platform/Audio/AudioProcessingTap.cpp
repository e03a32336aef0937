/*
 * Drives a client's tap callbacks through their life: init on construction, prepare, process,
 * unprepare, and finalize on destruction. During a process callback the client pulls its input
 * through getSourceAudio, which forwards to the source set by the host. Two flags, prepared_ and
 * processing_, keep calls in that order.
 */
#include "Platform/Audio/AudioProcessingTap.h"

#include <utility>

namespace platform {

AudioProcessingTap::AudioProcessingTap(const AudioProcessingTapCallbacks& callbacks, std::uint32_t creationFlags)
    : callbacks_(callbacks), creationFlags_(creationFlags) {
  if (callbacks_.init) callbacks_.init(this, callbacks_.clientInfo, &storage_);
}

AudioProcessingTap::~AudioProcessingTap() {
  // The client gets its unprepare call before finalize, if it is still prepared.
  unprepare();
  if (callbacks_.finalize) callbacks_.finalize(this);
}

AudioStatus AudioProcessingTap::getSourceAudio(long numberFrames, AudioBufferList& bufferListInOut,
                                               std::uint32_t* flagsOut, long* numberFramesOut) {
  if (numberFramesOut) *numberFramesOut = 0;
  if (flagsOut) *flagsOut = 0;
  // Outside a process callback there is no render cycle to pull audio for.
  if (!processing_ || !source_) return audioStatusNoSource;
  std::uint32_t flags = 0;
  long delivered = 0;
  const AudioStatus status = source_(numberFrames, bufferListInOut, flags, delivered);
  // On failure the outputs keep the zeros set above.
  if (status != audioStatusNoError) return status;
  if (flagsOut) *flagsOut = flags;
  // A source never delivers more than it was asked for, nor a negative count.
  if (numberFramesOut) *numberFramesOut = delivered < 0 ? 0 : (delivered > numberFrames ? numberFrames : delivered);
  return audioStatusNoError;
}

void AudioProcessingTap::setSourceAudio(AudioSourceAudioCallback source) { source_ = std::move(source); }

void AudioProcessingTap::prepare(long maxFrames, const AudioStreamFormat& processingFormat) {
  // Preparing again first ends the earlier preparation, so the client's calls stay paired.
  unprepare();
  if (callbacks_.prepare) callbacks_.prepare(this, maxFrames, &processingFormat);
  prepared_ = true;
}

void AudioProcessingTap::process(long numberFrames, std::uint32_t flags, AudioBufferList& bufferListInOut,
                                 long* numberFramesOut, std::uint32_t* flagsOut) {
  if (numberFramesOut) *numberFramesOut = 0;
  if (flagsOut) *flagsOut = 0;
  if (!prepared_ || !callbacks_.process) return;
  processing_ = true;
  callbacks_.process(this, numberFrames, flags, &bufferListInOut, numberFramesOut, flagsOut);
  processing_ = false;
}

void AudioProcessingTap::unprepare() {
  if (!prepared_) return;
  // Cleared before the callback, so a nested call returns at once.
  prepared_ = false;
  if (callbacks_.unprepare) callbacks_.unprepare(this);
}

}  // namespace platform
