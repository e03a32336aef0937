/*
 * Turns points and radii in a 0...1 box into paths on the graphics context and paints them at
 * once. The basic shapes begin with beginPath, so a path left pending before them is dropped, and
 * their strokes share one helper for width, round caps and round joins. erase and within change
 * the context's state, run the drawing passed in and put the state back; the disc, ring and badge
 * helpers are built on these two. shieldPath and boltPath only leave a path for the caller to
 * paint. Erasing removes what is already painted, so a shape has to come before its cut-outs.
 */
#include "Platform/UI/SymbolGlyphKit.h"

#include <algorithm>
#include <cmath>

namespace platform::ui::SymbolGlyphs::kit {

namespace {

void strokeWith(GraphicsContext& g, double width) {
  g.setLineWidth(width);
  g.setLineCap(GraphicsContext::LineCap::round);
  g.setLineJoin(GraphicsContext::LineJoin::round);
  g.strokePath();
}

void trace(GraphicsContext& g, std::initializer_list<Point> points) {
  g.beginPath();
  bool first = true;
  for (Point p : points) {
    if (first)
      g.moveTo(p);
    else
      g.lineTo(p);
    first = false;
  }
}

}  // namespace

void polyline(GraphicsContext& g, std::initializer_list<Point> points, double width) {
  trace(g, points);
  strokeWith(g, width);
}

void strokePolygon(GraphicsContext& g, std::initializer_list<Point> points, double width) {
  trace(g, points);
  g.closePath();
  strokeWith(g, width);
}

void fillPolygon(GraphicsContext& g, std::initializer_list<Point> points) {
  trace(g, points);
  g.closePath();
  g.fillPath();
}

void fillCircle(GraphicsContext& g, Point center, double radius) {
  g.beginPath();
  g.addEllipse(Rect(center.x - radius, center.y - radius, 2 * radius, 2 * radius));
  g.fillPath();
}

void ring(GraphicsContext& g, Point center, double radius, double width) {
  g.beginPath();
  g.addEllipse(Rect(center.x - radius, center.y - radius, 2 * radius, 2 * radius));
  strokeWith(g, width);
}

void fillRoundRect(GraphicsContext& g, Rect rect, double radius) {
  g.beginPath();
  g.addRoundedRect(rect, radius);
  g.fillPath();
}

void strokeRoundRect(GraphicsContext& g, Rect rect, double radius, double width) {
  g.beginPath();
  g.addRoundedRect(rect, radius);
  strokeWith(g, width);
}

void arc(GraphicsContext& g, Point center, double radius, double from, double to, double width) {
  g.beginPath();
  // Starting the path on the arc's first point means that any line joining the current point to
  // the arc has no length.
  g.moveTo({center.x + radius * std::cos(from), center.y + radius * std::sin(from)});
  g.addArc(center, radius, from, to, false);
  strokeWith(g, width);
}

// The size is the length of the two slanted sides, each 0.55 radians off the backward direction.
// The head is therefore about 0.85 * size long: 0.19 for a size of 0.22.
void arrowHead(GraphicsContext& g, Point tip, double angle, double size) {
  const double back = angle + kPi;
  const double spread = 0.55;
  fillPolygon(g, {tip,
                  {tip.x + size * std::cos(back - spread), tip.y + size * std::sin(back - spread)},
                  {tip.x + size * std::cos(back + spread), tip.y + size * std::sin(back + spread)}});
}

void arrow(GraphicsContext& g, Point from, Point to, double width, double head) {
  const double angle = std::atan2(to.y - from.y, to.x - from.x);
  // The shaft stops inside the head so its round cap does not show past the tip.
  const Point shaftEnd{to.x - 0.6 * head * std::cos(angle), to.y - 0.6 * head * std::sin(angle)};
  polyline(g, {from, shaftEnd}, width);
  arrowHead(g, to, angle, head);
}

// destinationOut ignores the source's colour and removes the destination in proportion to the
// source's alpha. The drawing runs before this returns, so lambdas may capture locals by
// reference.
void erase(GraphicsContext& g, const std::function<void()>& drawing) {
  g.saveState();
  g.setBlendMode(GraphicsContext::BlendMode::destinationOut);
  drawing();
  g.restoreState();
}

void within(GraphicsContext& g, Rect box, const Glyph& glyph) {
  g.saveState();
  // Translating before scaling maps a point p to the box's corner plus p times its size. Line
  // widths scale as well, and a box that is not square stretches the glyph.
  g.translate(box.minX(), box.minY());
  g.scale(box.width(), box.height());
  glyph(g);
  g.restoreState();
}

void inFilledCircle(GraphicsContext& g, const Glyph& mark) {
  fillCircle(g, {0.5, 0.5}, 0.47);
  // The mark's box reaches 0.28 * 1.41, about 0.40, from the centre at its corners, so it stays
  // inside the disc of radius 0.47. Strokes shrink to 56 percent, so marks meant for here need
  // thicker lines.
  erase(g, [&] { within(g, Rect(0.22, 0.22, 0.56, 0.56), mark); });
}

void inRing(GraphicsContext& g, const Glyph& mark) {
  ring(g, {0.5, 0.5}, 0.43, 0.075);
  within(g, Rect(0.25, 0.25, 0.5, 0.5), mark);
}

void badge(GraphicsContext& g, const Glyph& mark, double size) {
  const Rect box(1 - size, 1 - size, size, size);
  // With size 0.5 the box is centred on 0.75 and the cleared circle has radius 0.31, which leaves
  // a 0.06 gap beyond the box's sides. Clearing after drawing the mark would wipe the mark out.
  erase(g, [&] { fillCircle(g, {box.midX(), box.midY()}, size * 0.62); });
  within(g, box, mark);
}

void checkmarkStroke(GraphicsContext& g, double width) {
  polyline(g, {{0.16, 0.54}, {0.4, 0.78}, {0.86, 0.24}}, width);
}

// Two separate paths, because a single list of four points would also join the ends of the
// diagonals.
void xmarkStroke(GraphicsContext& g, double width) {
  polyline(g, {{0.22, 0.22}, {0.78, 0.78}}, width);
  polyline(g, {{0.78, 0.22}, {0.22, 0.78}}, width);
}

void exclamation(GraphicsContext& g) {
  // Round caps carry the bar down to 0.68 and the dot starts at 0.75, so a gap of 0.07 remains
  // between them.
  polyline(g, {{0.5, 0.14}, {0.5, 0.6}}, 0.16);
  fillCircle(g, {0.5, 0.84}, 0.09);
}

void shieldPath(GraphicsContext& g) {
  g.beginPath();
  g.moveTo({0.5, 0.04});
  g.curveTo({0.64, 0.14}, {0.78, 0.17}, {0.9, 0.17});
  g.curveTo({0.92, 0.58}, {0.78, 0.84}, {0.5, 0.97});
  g.curveTo({0.22, 0.84}, {0.08, 0.58}, {0.1, 0.17});
  g.curveTo({0.22, 0.17}, {0.36, 0.14}, {0.5, 0.04});
  g.closePath();
}

void halfShield(GraphicsContext& g, double lineWidth) {
  shieldPath(g);
  g.setLineWidth(lineWidth);
  g.strokePath();
  g.saveState();
  g.beginPath();
  g.addRect(Rect(0, 0, 0.5, 1));
  g.clipToPath();
  // The outline is built again because beginPath for the clip rectangle replaced it. restoreState
  // then lifts the clip, without which later drawing would lose its right half.
  shieldPath(g);
  g.fillPath();
  g.restoreState();
}

void docOutline(GraphicsContext& g, Rect rect, bool filled) {
  // The fold grows with the shorter side (0.18 for a 0.6 by 0.8 page), but the three rounded
  // corners keep a fixed radius of 0.06.
  const double fold = std::min(rect.width(), rect.height()) * 0.3;
  g.beginPath();
  g.moveTo({rect.minX(), rect.minY() + 0.06});
  g.addArc({rect.minX() + 0.06, rect.minY() + 0.06}, 0.06, kPi, 1.5 * kPi, false);
  g.lineTo({rect.maxX() - fold, rect.minY()});
  g.lineTo({rect.maxX(), rect.minY() + fold});
  g.lineTo({rect.maxX(), rect.maxY() - 0.06});
  g.addArc({rect.maxX() - 0.06, rect.maxY() - 0.06}, 0.06, 0, 0.5 * kPi, false);
  g.lineTo({rect.minX() + 0.06, rect.maxY()});
  g.addArc({rect.minX() + 0.06, rect.maxY() - 0.06}, 0.06, 0.5 * kPi, kPi, false);
  g.closePath();
  if (filled) {
    g.fillPath();
  } else {
    strokeWith(g, 0.075);
    polyline(g,
             {{rect.maxX() - fold, rect.minY()},
              {rect.maxX() - fold, rect.minY() + fold},
              {rect.maxX(), rect.minY() + fold}},
             0.06);
  }
}

void boltPath(GraphicsContext& g) {
  g.beginPath();
  g.moveTo({0.6, 0.02});
  g.lineTo({0.16, 0.58});
  g.lineTo({0.47, 0.58});
  g.lineTo({0.38, 0.98});
  g.lineTo({0.84, 0.4});
  g.lineTo({0.53, 0.4});
  g.closePath();
}

void gear(GraphicsContext& g, Point center, double radius, bool filled) {
  // Eight square teeth around a disc, with a hole.
  g.beginPath();
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    // Sixteen steps of 22.5 degrees alternate between the full radius (tooth) and 0.78 of it
    // (gap). The line to p0 draws the flank between the two radii. kPi comes first in the product,
    // so the division is not an integer one.
    const double a0 = kPi * i / teeth, a1 = kPi * (i + 1) / teeth;
    const double r = i % 2 == 0 ? radius : radius * 0.78;
    const Point p0{center.x + r * std::cos(a0), center.y + r * std::sin(a0)};
    if (i == 0)
      g.moveTo(p0);
    else
      g.lineTo(p0);
    g.lineTo({center.x + r * std::cos(a1), center.y + r * std::sin(a1)});
  }
  g.closePath();
  if (filled) {
    g.fillPath();
    erase(g, [&] { fillCircle(g, center, radius * 0.36); });
  } else {
    strokeWith(g, kLine * 0.9);
    ring(g, center, radius * 0.3, kLine * 0.9);
  }
}

}  // namespace platform::ui::SymbolGlyphs::kit
