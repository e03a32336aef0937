#pragma once
// A picture to draw or encode: 8-bit RGBA rows, top first, without padding, not premultiplied.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct GraphicsImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  // A picture whose buffer holds exactly its pixels; drawing and encoding skip any other.
  bool isConsistent() const {
    return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
  }
};

}  // namespace platform
