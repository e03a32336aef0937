#pragma once
// One soft coloured glow of the background: centre and radii as fractions of the canvas, the opacity at its
// centre, and whether the caller's intensity scales it (which also makes it drift as a bright glow).
#include "TarnKit/Design/TarnGlowColorRole.h"
#include "TarnKit/Design/TarnUnitPoint.h"

namespace tarn {

struct TarnRegionalGlowLobe {
  TarnGlowColorRole role = TarnGlowColorRole::primaryBloom;
  TarnUnitPoint center;
  double radiusX = 0;
  double radiusY = 0;
  double peakOpacity = 0;
  bool scalesWithIntensity = false;

  friend constexpr bool operator==(const TarnRegionalGlowLobe& a, const TarnRegionalGlowLobe& b) {
    return static_cast<TarnGlowColorRole::Case>(a.role) == static_cast<TarnGlowColorRole::Case>(b.role) &&
           a.center == b.center && a.radiusX == b.radiusX && a.radiusY == b.radiusY &&
           a.peakOpacity == b.peakOpacity && a.scalesWithIntensity == b.scalesWithIntensity;
  }
};

}  // namespace tarn
