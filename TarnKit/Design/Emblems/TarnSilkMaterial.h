#pragma once
// The colours of the silk platinum look: the cool glow of the platinum and glass fills, the deep end
// of the glass fill, and the two ends of the accent fill.
#include "Platform/Graphics/GraphicsColor.h"

namespace tarn {

struct TarnSilkMaterial {
  platform::GraphicsColor rimGlow;
  platform::GraphicsColor velvetDeep;
  platform::GraphicsColor accentBright;
  platform::GraphicsColor accentDeep;

  friend constexpr bool operator==(const TarnSilkMaterial&, const TarnSilkMaterial&) = default;
};

}  // namespace tarn
