/*
 * Builds pictures from given bytes or from one colour and reads a pixel's brightness; make checks
 * its input, while filled takes the sides as they are.
 */
#include "Platform/Graphics/GraphicsImage.h"

namespace platform {

std::optional<GraphicsImage> GraphicsImage::make(uint32_t width, uint32_t height, std::vector<uint8_t> rgba) {
  if (!sizeIsAcceptable(width, height)) return std::nullopt;
  // Widening before the multiplication keeps the product from wrapping at 32 bits.
  if (rgba.size() != static_cast<uint64_t>(width) * height * 4) return std::nullopt;
  return GraphicsImage{width, height, std::move(rgba)};
}

GraphicsImage GraphicsImage::filled(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue,
                                    uint8_t alpha) {
  GraphicsImage image{width, height, {}};
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = red;
    image.rgba[i + 1] = green;
    image.rgba[i + 2] = blue;
    image.rgba[i + 3] = alpha;
  }
  return image;
}

double GraphicsImage::luminance(uint32_t x, uint32_t y) const {
  const uint8_t* p = pixel(x, y);
  // The luma is blended towards white: black at alpha 51 gives 0 * 0.2 + 255 * 0.8 = 204.
  const double alpha = p[3] / 255.0;
  const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  return luma * alpha + 255.0 * (1.0 - alpha);
}

}  // namespace platform
