#pragma once
// A picture to draw, encode or analyse: 8-bit RGBA rows, top first, without padding, not premultiplied.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct GraphicsImage {
  // 64 megapixels: far beyond any screenshot, small enough that a forged size cannot exhaust memory.
  static constexpr uint64_t maxPixelCount = 64ull * 1024 * 1024;
  // libpng writes no side longer than this, so every picture within the limits has a PNG form.
  static constexpr uint32_t maxSide = 1'000'000;

  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  // Whether a picture of that size is taken from outside input: no side of 0 or above maxSide, no more
  // than maxPixelCount pixels.
  static bool sizeIsAcceptable(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide && width * height <= maxPixelCount;
  }
  // A picture of that size; nothing when the size is not acceptable or rgba does not hold width * height * 4 bytes.
  static std::optional<GraphicsImage> make(uint32_t width, uint32_t height, std::vector<uint8_t> rgba);
  // A picture of one colour; no pixels when a side is 0.
  static GraphicsImage filled(uint32_t width, uint32_t height, uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0,
                              uint8_t alpha = 255);

  // A picture whose buffer holds exactly its pixels; drawing and encoding skip any other.
  bool isConsistent() const {
    return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
  }
  // Consistent and of an acceptable size, so that its sides and row lengths fit an int.
  bool isWithinLimits() const { return isConsistent() && sizeIsAcceptable(width, height); }

  // The four bytes of one pixel; x and y must lie inside a consistent picture.
  uint8_t* pixel(uint32_t x, uint32_t y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const uint8_t* pixel(uint32_t x, uint32_t y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  // Rec. 601 luma of one pixel, composited over white, 0...255.
  double luminance(uint32_t x, uint32_t y) const;

  friend bool operator==(const GraphicsImage&, const GraphicsImage&) = default;
};

}  // namespace platform
