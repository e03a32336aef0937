#pragma once
// The buffers of one render cycle: one per channel for a non-interleaved stream, one in all for an interleaved
// one. The host sizes the list once and reuses it, so passing it through the render path allocates nothing.
#include <vector>

#include "Platform/Audio/AudioBuffer.h"

namespace platform {

struct AudioBufferList {
  std::vector<AudioBuffer> buffers;
};

}  // namespace platform
