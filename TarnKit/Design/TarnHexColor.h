#pragma once
// Colours written as packed 0xRRGGBB values; the top byte is ignored.
#include <cstdint>

#include "Platform/Graphics/GraphicsColor.h"

namespace tarn {

constexpr platform::GraphicsColor tarnHexColor(uint32_t hex, double opacity = 1) {
  return platform::GraphicsColor::rgb(((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0,
                                      opacity);
}

}  // namespace tarn
