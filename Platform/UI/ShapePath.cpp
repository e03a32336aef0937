/*
 * Adds shape outlines to a graphics context and leaves painting them to the caller. add() picks
 * the outline by kind, and continuous corners go to a builder that chooses by radius between a
 * plain rectangle, circular corners and its own curves.
 */
#include "Platform/UI/ShapePath.h"

#include <algorithm>

#include "Platform/Graphics/GraphicsContext.h"

namespace platform::ui::ShapePath {

namespace {
// A continuous corner starts this many radii before the corner and bends through controls pulled towards it.
constexpr double kReach = 1.28;
constexpr double kControl = 0.42;
}  // namespace

Rect inset(Rect rect, double by) {
  // Each side moves in, so a width of 10 inset by 6 stops at 0 instead of -2, though the origin
  // still moves by 6.
  return Rect(rect.minX() + by, rect.minY() + by, std::max(0.0, rect.width() - 2 * by),
              std::max(0.0, rect.height() - 2 * by));
}

void addContinuousRoundedRect(GraphicsContext& g, Rect r, double radius) {
  // Half the shorter side bounds the radius and the reach: in 100 by 40 the limit is 20, so radius
  // 15 (reach 19.2) gets continuous corners and 16 (reach 20.48) circular ones.
  const double limit = std::min(r.width(), r.height()) / 2;
  radius = std::clamp(radius, 0.0, limit);
  if (radius <= 0) {
    g.addRect(r);
    return;
  }
  // Where the corner would reach past the middle of a side, fall back to circular corners.
  if (radius * kReach > limit) {
    g.addRoundedRect(r, radius);
    return;
  }
  const double reach = radius * kReach;
  const double control = radius * kControl;
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // Runs along the top, right, bottom and left sides in turn; each curve ends where the next side
  // starts.
  g.moveTo({x0 + reach, y0});
  g.lineTo({x1 - reach, y0});
  g.curveTo({x1 - control, y0}, {x1, y0 + control}, {x1, y0 + reach});
  g.lineTo({x1, y1 - reach});
  g.curveTo({x1, y1 - control}, {x1 - control, y1}, {x1 - reach, y1});
  g.lineTo({x0 + reach, y1});
  g.curveTo({x0 + control, y1}, {x0, y1 - control}, {x0, y1 - reach});
  g.lineTo({x0, y0 + reach});
  g.curveTo({x0, y0 + control}, {x0 + control, y0}, {x0 + reach, y0});
  g.closePath();
}

void add(GraphicsContext& g, const ShapeStyle& shape, Rect rect) {
  switch (shape.kind) {
    case ShapeKind::rectangle: g.addRect(rect); break;
    case ShapeKind::roundedRectangle:
      if (shape.continuousCorners) addContinuousRoundedRect(g, rect, shape.cornerRadius);
      else g.addRoundedRect(rect, shape.cornerRadius);
      break;
    // Half the shorter side makes the two ends semicircles: 100 by 40 gets radius 20.
    case ShapeKind::capsule: g.addRoundedRect(rect, std::min(rect.width(), rect.height()) / 2); break;
    case ShapeKind::ellipse: g.addEllipse(rect); break;
  }
}

}  // namespace platform::ui::ShapePath
