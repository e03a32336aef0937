#pragma once
// The record of callbacks that gives an audio processing tap its behaviour. The host calls them in the order
// init (at creation) -> prepare -> process ... -> unprepare -> finalize (when the last reference goes), and may
// prepare again after unprepare. Prepare, process and unprepare run on the audio render thread.
#include <cstdint>

#include "Platform/Audio/AudioBufferList.h"
#include "Platform/Audio/AudioStreamFormat.h"

namespace platform {

class AudioProcessingTap;

struct AudioProcessingTapCallbacks {
  static constexpr int version0 = 0;

  using InitCallback = void (*)(AudioProcessingTap* tap, void* clientInfo, void** tapStorageOut);
  using FinalizeCallback = void (*)(AudioProcessingTap* tap);
  using PrepareCallback = void (*)(AudioProcessingTap* tap, long maxFrames, const AudioStreamFormat* processingFormat);
  using UnprepareCallback = void (*)(AudioProcessingTap* tap);
  // Fills the buffer list (through AudioProcessingTap::getSourceAudio) and processes it in place.
  using ProcessCallback = void (*)(AudioProcessingTap* tap, long numberFrames, std::uint32_t flags,
                                   AudioBufferList* bufferListInOut, long* numberFramesOut, std::uint32_t* flagsOut);

  int version = version0;
  void* clientInfo = nullptr;
  InitCallback init = nullptr;
  FinalizeCallback finalize = nullptr;
  PrepareCallback prepare = nullptr;
  UnprepareCallback unprepare = nullptr;
  // The only callback a tap must have.
  ProcessCallback process = nullptr;
};

}  // namespace platform
