#pragma once
// A 2D affine transform x' = a·x + c·y + tx, y' = b·x + d·y + ty. Composition follows the drawing
// contexts: `translated`, `scaled` and `rotated` apply the new step before this transform, as a
// context does when its coordinate system is translated, scaled or rotated.
#include <cmath>

#include "Platform/Foundation/Point.h"

namespace platform {

struct AffineTransform {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;

  static constexpr AffineTransform identity() { return {}; }
  static constexpr AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static constexpr AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double radians) {
    double cosine = std::cos(radians);
    double sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0, 0};
  }

  constexpr bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }

  // First `first`, then this.
  constexpr AffineTransform concatenating(const AffineTransform& first) const {
    return {first.a * a + first.b * c,
            first.a * b + first.b * d,
            first.c * a + first.d * c,
            first.c * b + first.d * d,
            first.tx * a + first.ty * c + tx,
            first.tx * b + first.ty * d + ty};
  }
  constexpr AffineTransform translated(double x, double y) const { return concatenating(translation(x, y)); }
  constexpr AffineTransform scaled(double sx, double sy) const { return concatenating(scale(sx, sy)); }
  AffineTransform rotated(double radians) const { return concatenating(rotation(radians)); }

  constexpr Point apply(Point point) const {
    return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
  }

  friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace platform
