#pragma once
// A point as fractions of a canvas: x = 0 is the left edge, y = 0 the top edge.
namespace tarn {

struct TarnUnitPoint {
  double x = 0;
  double y = 0;
  friend constexpr bool operator==(const TarnUnitPoint&, const TarnUnitPoint&) = default;
};

}  // namespace tarn
