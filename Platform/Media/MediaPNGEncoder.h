#pragma once
// PNG files of decoded pictures, written by FFmpeg's PNG encoder inside the media module.
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Media/MediaFrame.h"

namespace platform {

class MediaPNGEncoder {
 public:
  // The PNG bytes; nothing when the picture is empty or inconsistent, or the encoder (or the media
  // module) is unavailable.
  static std::optional<std::vector<uint8_t>> encode(const MediaFrame& frame);
};

}  // namespace platform
