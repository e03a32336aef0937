#pragma once
// Distances inward from the four edges of a rectangle (negative values grow it). Rectangles here
// have their origin at the top-left corner, as in the graphics contexts.
#include "Platform/Foundation/Rect.h"

namespace platform {

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  static constexpr EdgeInsets uniform(double inset) { return {inset, inset, inset, inset}; }

  constexpr Rect inset(Rect rect) const {
    return {rect.minX() + left, rect.minY() + top, rect.width() - left - right, rect.height() - top - bottom};
  }

  friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

}  // namespace platform
