#pragma once
// A picture as rows of 8-bit red, green, blue and alpha, top row first, not premultiplied.
#include <cstdint>
#include <vector>

namespace platform {

struct RGBABitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  RGBABitmap() = default;
  // Filled with one colour.
  RGBABitmap(int width, int height, uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0, uint8_t alpha = 255);

  bool isEmpty() const { return width <= 0 || height <= 0; }
  uint8_t* pixel(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const uint8_t* pixel(int x, int y) const { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  // Rec. 601 luma of one pixel, composited over white, 0...255.
  double luminance(int x, int y) const;
};

}  // namespace platform
