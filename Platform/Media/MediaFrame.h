#pragma once
// One decoded picture: 8-bit RGBA rows, top first, without padding.
#include <cstdint>
#include <vector>

namespace platform {

struct MediaFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
  // The picture's time in the file, seconds from the start.
  double seconds = 0;

  // The red, green, blue and alpha bytes at (x, y); zeros outside the picture.
  struct Pixel {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  };
  Pixel pixel(uint32_t x, uint32_t y) const {
    if (x >= width || y >= height) return {};
    const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

}  // namespace platform
