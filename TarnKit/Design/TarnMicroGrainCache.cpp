/*
 * Fills a square grey tile from a fixed-seed generator, keeps it for the life of the process and
 * can expand it to RGBA.
 */
#include "TarnKit/Design/TarnMicroGrainCache.h"

namespace tarn::TarnMicroGrainCache {

platform::GraphicsImage GreyTile::rgbaImage() const {
  platform::GraphicsImage image = platform::GraphicsImage::filled(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = image.pixel(x, y);
      // The row is widened to size_t before multiplying, so the offset is not computed in int.
      pixel[0] = pixel[1] = pixel[2] = grey[static_cast<std::size_t>(y) * bytesPerRow + x];
      pixel[3] = 255;
    }
  return image;
}

const std::optional<GreyTile>& tileImage() {
  // A function-local static is initialised once, thread-safely.
  static const std::optional<GreyTile> tile = [] {
    GreyTile made{tileDimension, tileDimension, tileDimension, std::vector<uint8_t>(tileDimension * tileDimension)};
    uint64_t state = 0x5EED0C70B6A17A29ULL;
    for (uint8_t& byte : made.grey) {
      // Unsigned overflow wraps, making this a linear congruential step modulo 2 to the 64th.
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      // Low bits of such a generator repeat quickly, so the byte is taken from bit 33 upwards.
      byte = static_cast<uint8_t>((state >> 33) & 0xFF);
    }
    return std::optional<GreyTile>(std::move(made));
  }();
  return tile;
}

}  // namespace tarn::TarnMicroGrainCache
