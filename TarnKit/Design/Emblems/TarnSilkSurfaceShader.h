#pragma once
// The three silk gradient fills. Each paints its gradients over the context's current clip in the
// 100-unit emblem design space; callers clip to the shape first. The gradients are fixed in the
// design space, so every silk shape of an emblem shows a part of one continuous metal surface.
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/Graphics/GraphicsContext.h"

namespace tarn {

class TarnSilkSurfaceShader {
 public:
  TarnSilkSurfaceShader() = delete;

  // Below alpha 0.995 the four gradients are drawn in one transparency layer at that alpha.
  static void fillSilkPlatinum(platform::GraphicsContext& context, double alpha, platform::GraphicsColor rimGlow);
  // No layer: the alpha is folded into the stop alphas.
  static void fillSilkGlass(platform::GraphicsContext& context, double alpha, platform::GraphicsColor rimGlow,
                            platform::GraphicsColor velvetDeep);
  static void fillSilkAccent(platform::GraphicsContext& context, double alpha, platform::GraphicsColor bright,
                             platform::GraphicsColor deep);
};

}  // namespace tarn
