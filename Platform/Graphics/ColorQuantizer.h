#pragma once
// Reduces a picture to a palette of at most 256 colours for formats such as GIF: median cut over a
// 15-bit colour histogram picks the palette (each entry the mean of the pixels it stands for), and
// Floyd–Steinberg error diffusion spreads what each pixel loses to its neighbours, so gradients keep
// their look instead of banding. Alpha is ignored: pictures are taken as opaque.
#include <cstddef>

#include "Platform/Graphics/GraphicsImage.h"
#include "Platform/Graphics/IndexedImage.h"

namespace platform {

class ColorQuantizer {
 public:
  static constexpr std::size_t kMaximumColors = 256;

  // `maximumColors` is clamped to 2 ... 256. Throws GraphicsError(invalidImage) for an inconsistent
  // picture.
  static IndexedImage quantize(const GraphicsImage& image, std::size_t maximumColors = kMaximumColors,
                               bool dither = true);
};

}  // namespace platform
