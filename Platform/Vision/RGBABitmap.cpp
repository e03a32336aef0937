/*
 * Fills a bitmap with one colour, treating negative sides as 0, and computes a pixel's brightness
 * as seen on white.
 */
#include "Platform/Vision/RGBABitmap.h"

#include <algorithm>

namespace platform {

RGBABitmap::RGBABitmap(int w, int h, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
    : width(std::max(w, 0)), height(std::max(h, 0)) {
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = red;
    pixels[i + 1] = green;
    pixels[i + 2] = blue;
    pixels[i + 3] = alpha;
  }
}

double RGBABitmap::luminance(int x, int y) const {
  const uint8_t* p = pixel(x, y);
  const double alpha = p[3] / 255.0;
  const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  // Black at alpha 128 gives 255 * (1 - 128 / 255) = 127; at alpha 0 the result is 255 whatever
  // the colour.
  return luma * alpha + 255.0 * (1.0 - alpha);
}

}  // namespace platform
