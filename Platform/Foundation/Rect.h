#pragma once
// A rectangle as an origin (its lower-left corner, y pointing up) and a size. The coordinates are kept as
// given: a negative width is not flipped into the origin.
#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Size.h"

namespace platform {

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
  constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

  constexpr double minX() const { return origin.x; }
  constexpr double minY() const { return origin.y; }
  constexpr double midX() const { return origin.x + size.width / 2; }
  constexpr double midY() const { return origin.y + size.height / 2; }
  constexpr double maxX() const { return origin.x + size.width; }
  constexpr double maxY() const { return origin.y + size.height; }
  constexpr double width() const { return size.width; }
  constexpr double height() const { return size.height; }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform
