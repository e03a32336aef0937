#pragma once
// One square emblem bitmap: straight (not premultiplied) 8-bit RGBA pixels, rows top first, and the
// size in points it stands for.
#include "Platform/Foundation/Size.h"
#include "Platform/Graphics/GraphicsImage.h"

namespace tarn {

struct TarnEmblemBitmap {
  platform::GraphicsImage pixels;
  platform::Size pointSize;

  int pixelsWide() const { return static_cast<int>(pixels.width); }
  int pixelsHigh() const { return static_cast<int>(pixels.height); }
};

}  // namespace tarn
