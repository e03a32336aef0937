#pragma once
// A picture of palette entries: one index byte per pixel, rows top first without padding, and the
// palette of at most 256 RGB colours the indices refer to.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct IndexedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> indices;  // width * height entries, each below palette.size()

  bool isConsistent() const {
    return width > 0 && height > 0 && !palette.empty() && palette.size() <= 256 &&
           indices.size() == static_cast<std::size_t>(width) * height;
  }
};

}  // namespace platform
