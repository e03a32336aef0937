#pragma once
// A picture as 8-bit RGBA pixels (straight, not premultiplied alpha), row by row from the top left,
// with its PNG and TIFF forms. Decoding reads only from memory and never throws: bytes that are not
// a picture of that format, or one larger than maxSide or maxPixelCount, give nothing. The codecs' own messages
// are silenced.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class BitmapImage {
 public:
  // 64 megapixels: far beyond any screenshot, small enough that a forged size cannot exhaust memory.
  static constexpr uint64_t maxPixelCount = 64ull * 1024 * 1024;
  // libpng writes no side longer than this, so every picture has a PNG form.
  static constexpr uint32_t maxSide = 1'000'000;

  // An image of that size; nothing when a side is 0 or above maxSide, the pixel count is above maxPixelCount, or rgba
  // does not hold width * height * 4 bytes.
  static std::optional<BitmapImage> make(uint32_t width, uint32_t height, std::vector<uint8_t> rgba);

  static std::optional<BitmapImage> fromPNG(std::string_view bytes);
  // Any TIFF libtiff reads through its RGBA interface (first page only), oriented top left.
  static std::optional<BitmapImage> fromTIFF(std::string_view bytes);

  // Nothing when the encoder fails.
  std::optional<std::string> pngRepresentation() const;
  // Uncompressed RGBA with unassociated alpha.
  std::optional<std::string> tiffRepresentation() const;

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  const std::vector<uint8_t>& rgba() const { return rgba_; }

  friend bool operator==(const BitmapImage&, const BitmapImage&) = default;

 private:
  BitmapImage(uint32_t width, uint32_t height, std::vector<uint8_t> rgba)
      : width_(width), height_(height), rgba_(std::move(rgba)) {}

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<uint8_t> rgba_;
};

}  // namespace platform
