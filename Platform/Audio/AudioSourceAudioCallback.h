#pragma once
// Where a tap's source audio comes from: the host's decoder fills the list with up to the asked number of frames
// and reports how many it delivered. A status other than audioStatusNoError reports a failed fetch.
#include <cstdint>
#include <functional>

#include "Platform/Audio/AudioBufferList.h"
#include "Platform/Audio/AudioStatus.h"

namespace platform {

using AudioSourceAudioCallback = std::function<AudioStatus(long numberFrames, AudioBufferList& bufferListInOut,
                                                           std::uint32_t& flagsOut, long& numberFramesOut)>;

}  // namespace platform
