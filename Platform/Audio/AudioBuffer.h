#pragma once
// One buffer of audio samples that a tap processes in place; the host owns the memory.
#include <cstdint>

namespace platform {

struct AudioBuffer {
  // Interleaved channels in this buffer (1 for each buffer of a non-interleaved stream).
  std::uint32_t numberChannels = 0;
  std::uint32_t dataByteSize = 0;
  // May be null: a tap leaves such a buffer alone.
  void* data = nullptr;
};

}  // namespace platform
