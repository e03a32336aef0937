#pragma once
// The axis of the background's base gradient and which of its ends take the shadow colour (the rest abyss).
#include "TarnKit/Design/TarnUnitPoint.h"

namespace tarn {

struct TarnBaseCanvasSpec {
  TarnUnitPoint startPoint;
  TarnUnitPoint endPoint;
  bool usesShadowLeading = false;
  bool usesShadowTrailing = false;

  friend constexpr bool operator==(const TarnBaseCanvasSpec&, const TarnBaseCanvasSpec&) = default;
};

}  // namespace tarn
