// Channels and pastimes: television, film, music, news, games, sport, food, cars, chips, the globe and masks.
#include <cmath>

#include "Platform/UI/SymbolGlyphKit.h"

namespace platform::ui::SymbolGlyphs {

using namespace kit;

namespace {

void note(GraphicsContext& g, Point head, double stem) {
  g.beginPath();
  g.addEllipse(Rect(head.x - 0.15, head.y - 0.1, 0.3, 0.2));
  g.fillPath();
  polyline(g, {{head.x + 0.13, head.y}, {head.x + 0.13, head.y - stem}}, 0.08);
}

}  // namespace

// Adds further entries to the table it is given, drawn in the same unit square as the marks, with
// y growing downwards.
void addMediaGlyphs(GlyphTable& t) {
  t["tv.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.04, 0.14, 0.92, 0.62), 0.1);
    polyline(g, {{0.3, 0.88}, {0.7, 0.88}}, 0.08);
  };
  t["film.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.14, 0.04, 0.72, 0.92), 0.08);
    erase(g, [&] {
      // Each hole is 0.1 tall and centred on y, so at 0.18 apart they leave bridges of 0.08. The
      // two columns mirror each other, 0.05 in from the strip's edges.
      for (double y : {0.14, 0.32, 0.5, 0.68, 0.86}) {
        fillRoundRect(g, Rect(0.19, y - 0.05, 0.08, 0.1), 0.02);
        fillRoundRect(g, Rect(0.73, y - 0.05, 0.08, 0.1), 0.02);
      }
      fillRoundRect(g, Rect(0.34, 0.1, 0.32, 0.36), 0.03);
      fillRoundRect(g, Rect(0.34, 0.54, 0.32, 0.36), 0.03);
    });
  };
  t["music.note"] = [](GraphicsContext& g) {
    note(g, {0.4, 0.8}, 0.68);
    // The flag starts at the top of the stem: x is 0.4 + 0.13 and y is 0.8 - 0.68. Moving the head
    // or changing the stem means changing this point too.
    polyline(g, {{0.53, 0.12}, {0.78, 0.26}}, 0.08);
  };
  t["mic.fill"] = [](GraphicsContext& g) {
    // The corner radius is half the width, which rounds the ends fully into a capsule.
    fillRoundRect(g, Rect(0.34, 0.04, 0.32, 0.58), 0.16);
    // Angles 0 to pi give the lower half circle. Its lowest point, 0.42 + 0.26 = 0.68, is where
    // the stand begins.
    arc(g, {0.5, 0.42}, 0.26, 0, kPi, 0.07);
    polyline(g, {{0.5, 0.68}, {0.5, 0.86}}, 0.07);
    polyline(g, {{0.32, 0.9}, {0.68, 0.9}}, 0.07);
  };
  t["newspaper.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.04, 0.12, 0.84, 0.76), 0.08);
    // The line starts on the right edge of the front page and shows the sheet behind it as a
    // narrow fold.
    polyline(g, {{0.88, 0.36}, {0.94, 0.36}, {0.94, 0.8}}, 0.07);
    erase(g, [&] {
      fillRoundRect(g, Rect(0.14, 0.22, 0.3, 0.24), 0.03);
      // Two short lines sit beside the picture; the next two, below it, run the full width of the
      // text.
      for (double y : {0.26, 0.4}) polyline(g, {{0.54, y}, {0.76, y}}, 0.05);
      for (double y : {0.56, 0.7}) polyline(g, {{0.14, y}, {0.76, y}}, 0.05);
    });
  };
  t["gamecontroller.fill"] = [](GraphicsContext& g) {
    g.beginPath();
    g.moveTo({0.28, 0.26});
    g.lineTo({0.72, 0.26});
    g.curveTo({0.9, 0.26}, {0.98, 0.66}, {0.92, 0.76});
    g.curveTo({0.84, 0.86}, {0.74, 0.78}, {0.64, 0.64});
    g.lineTo({0.36, 0.64});
    g.curveTo({0.26, 0.78}, {0.16, 0.86}, {0.08, 0.76});
    // The last curve comes back to the starting point, so closePath adds no visible side.
    g.curveTo({0.02, 0.66}, {0.1, 0.26}, {0.28, 0.26});
    g.closePath();
    g.fillPath();
    erase(g, [&] {
      polyline(g, {{0.18, 0.44}, {0.36, 0.44}}, 0.06);
      polyline(g, {{0.27, 0.35}, {0.27, 0.53}}, 0.06);
      fillCircle(g, {0.68, 0.4}, 0.045);
      fillCircle(g, {0.78, 0.5}, 0.045);
    });
  };
  t["sportscourt.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.04, 0.18, 0.92, 0.64), 0.06);
    erase(g, [&] {
      polyline(g, {{0.5, 0.18}, {0.5, 0.82}}, 0.04);
      ring(g, {0.5, 0.5}, 0.12, 0.04);
      // Each goal area is drawn with three sides; the court's own edge is the fourth, so the lines
      // start and end on it.
      polyline(g, {{0.04, 0.36}, {0.16, 0.36}, {0.16, 0.64}, {0.04, 0.64}}, 0.04);
      polyline(g, {{0.96, 0.36}, {0.84, 0.36}, {0.84, 0.64}, {0.96, 0.64}}, 0.04);
    });
  };
  t["fork.knife"] = [](GraphicsContext& g) {
    for (double x : {0.2, 0.3, 0.4}) polyline(g, {{x, 0.06}, {x, 0.3}}, 0.055);
    g.beginPath();
    g.moveTo({0.2, 0.3});
    // The curve's lowest point is y 0.37, and with half the stroke it reaches about 0.4, where the
    // handle starts. Its ends meet the outer tines.
    g.quadTo({0.3, 0.44}, {0.4, 0.3});
    g.setLineWidth(0.055);
    g.strokePath();
    polyline(g, {{0.3, 0.4}, {0.3, 0.94}}, 0.08);
    g.beginPath();
    g.moveTo({0.7, 0.94});
    g.lineTo({0.7, 0.06});
    // The blade curves back to (0.72, 0.54), beside the knife's back at x 0.7, and the path is
    // stroked open.
    g.curveTo({0.84, 0.14}, {0.84, 0.44}, {0.72, 0.54});
    g.setLineWidth(0.08);
    g.setLineCap(GraphicsContext::LineCap::round);
    g.setLineJoin(GraphicsContext::LineJoin::round);
    g.strokePath();
  };
  t["car.fill"] = [](GraphicsContext& g) {
    g.beginPath();
    g.moveTo({0.06, 0.74});
    g.lineTo({0.06, 0.54});
    g.lineTo({0.2, 0.5});
    g.lineTo({0.3, 0.3});
    g.lineTo({0.7, 0.3});
    g.lineTo({0.8, 0.5});
    g.lineTo({0.94, 0.54});
    g.lineTo({0.94, 0.74});
    g.closePath();
    g.fillPath();
    erase(g, [&] {
      fillPolygon(g, {{0.3, 0.48}, {0.36, 0.36}, {0.64, 0.36}, {0.7, 0.48}});
      // The wheel arches are cut wider than the wheels, 0.14 against 0.1, leaving a gap of 0.04
      // round each wheel. The wheels must be drawn after this erase, or it would remove them.
      fillCircle(g, {0.26, 0.76}, 0.14);
      fillCircle(g, {0.74, 0.76}, 0.14);
    });
    fillCircle(g, {0.26, 0.76}, 0.1);
    fillCircle(g, {0.74, 0.76}, 0.1);
  };
  t["cpu.fill"] = [](GraphicsContext& g) {
    for (double x : {0.32, 0.5, 0.68}) {
      polyline(g, {{x, 0.04}, {x, 0.18}}, 0.06);
      polyline(g, {{x, 0.82}, {x, 0.96}}, 0.06);
    }
    for (double y : {0.32, 0.5, 0.68}) {
      polyline(g, {{0.04, y}, {0.18, y}}, 0.06);
      polyline(g, {{0.82, y}, {0.96, y}}, 0.06);
    }
    // The pins end on the edge of the chip at 0.18 and 0.82, so the body joins them. The core's
    // outline is cut last, from the finished body.
    fillRoundRect(g, Rect(0.18, 0.18, 0.64, 0.64), 0.1);
    erase(g, [&] { strokeRoundRect(g, Rect(0.34, 0.34, 0.32, 0.32), 0.04, 0.06); });
  };
  t["globe.europe.africa.fill"] = [](GraphicsContext& g) {
    fillCircle(g, {0.5, 0.5}, 0.46);
    erase(g, [&] {
      // Europe above, Africa below, as rough shapes of open sea around them.
      g.beginPath();
      // What is cut here is the sea to the left, and the land is what remains of the disc. The
      // shape runs to x 0 and y 0.98, beyond the disc, so no sliver is left at its rim.
      g.moveTo({0.04, 0.3});
      g.curveTo({0.2, 0.3}, {0.3, 0.4}, {0.4, 0.34});
      g.curveTo({0.36, 0.46}, {0.3, 0.54}, {0.36, 0.66});
      g.curveTo({0.42, 0.8}, {0.4, 0.9}, {0.36, 0.98});
      g.lineTo({0.0, 0.98});
      g.closePath();
      g.fillPath();
      g.beginPath();
      // The sea to the right follows the eastern coast down and takes in everything out to x 1.
      g.moveTo({0.62, 0.04});
      g.curveTo({0.56, 0.18}, {0.64, 0.3}, {0.58, 0.4});
      g.curveTo({0.68, 0.42}, {0.78, 0.5}, {0.74, 0.64});
      g.curveTo({0.7, 0.78}, {0.6, 0.86}, {0.56, 0.98});
      g.lineTo({1.0, 0.98});
      g.lineTo({1.0, 0.04});
      g.closePath();
      g.fillPath();
    });
    // The rim is drawn after the cuts because they go through the edge of the disc; this makes the
    // outline whole again.
    ring(g, {0.5, 0.5}, 0.44, 0.06);
  };
  t["theatermasks.fill"] = [](GraphicsContext& g) {
    // Two overlapping masks, the front one smiling.
    g.beginPath();
    g.moveTo({0.06, 0.08});
    g.quadTo({0.34, 0.18}, {0.6, 0.08});
    g.curveTo({0.62, 0.44}, {0.5, 0.62}, {0.33, 0.62});
    g.curveTo({0.16, 0.62}, {0.04, 0.44}, {0.06, 0.08});
    g.closePath();
    g.fillPath();
    erase(g, [&] {
      fillCircle(g, {0.22, 0.28}, 0.05);
      fillCircle(g, {0.44, 0.28}, 0.05);
      // These angles pass over the top of the circle, so the back mask's mouth arches into a
      // frown.
      arc(g, {0.33, 0.52}, 0.08, kPi * 1.15, kPi * 1.85, 0.05);
      g.beginPath();
      // The front mask's outline, enlarged by about 0.04, is stroked 0.08 wide as a cut. It clears
      // a band round the front mask so the two don't merge once that is filled.
      g.moveTo({0.36, 0.36});
      g.quadTo({0.66, 0.46}, {0.98, 0.36});
      g.curveTo({1.0, 0.76}, {0.86, 0.98}, {0.67, 0.98});
      g.curveTo({0.48, 0.98}, {0.34, 0.76}, {0.36, 0.36});
      g.closePath();
      g.setLineWidth(0.08);
      g.strokePath();
    });
    g.beginPath();
    g.moveTo({0.4, 0.4});
    g.quadTo({0.67, 0.5}, {0.94, 0.4});
    g.curveTo({0.96, 0.76}, {0.84, 0.94}, {0.67, 0.94});
    g.curveTo({0.5, 0.94}, {0.38, 0.76}, {0.4, 0.4});
    g.closePath();
    g.fillPath();
    erase(g, [&] {
      fillCircle(g, {0.56, 0.6}, 0.05);
      fillCircle(g, {0.78, 0.6}, 0.05);
      // The same kind of arc taken through the bottom of the circle gives a smile. It is cut after
      // the front mask is filled, since an earlier cut would be painted over.
      arc(g, {0.67, 0.72}, 0.1, kPi * 0.15, kPi * 0.85, 0.05);
    });
  };
}

}  // namespace platform::ui::SymbolGlyphs
