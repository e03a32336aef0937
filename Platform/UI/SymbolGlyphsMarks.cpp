// Marks, badges and emblems: chevrons, checks and crosses, circles and octagons, shields, nature and tools.
#include <cmath>

#include "Platform/UI/SymbolGlyphKit.h"

namespace platform::ui::SymbolGlyphs {

using namespace kit;

namespace {

// Only adds a closed subpath: the caller begins the path and fills it, which lets several stars
// share one fill. The centre serves as the control point of each curve, and that is what pulls the
// sides inwards.
void star(GraphicsContext& g, Point c, double r) {
  // A four-pointed sparkle: concave sides through the centre.
  g.moveTo({c.x, c.y - r});
  g.quadTo(c, {c.x + r, c.y});
  g.quadTo(c, {c.x, c.y + r});
  g.quadTo(c, {c.x - r, c.y});
  g.quadTo(c, {c.x, c.y - r});
  g.closePath();
}

void octagon(GraphicsContext& g) {
  // The cut corners measure 0.27 each way, so the slanted sides are about 0.38 long, the same as
  // the straight ones from b to c. Changing one of the four numbers alone makes the octagon
  // uneven.
  const double a = 0.04, b = 0.31, c = 0.69, d = 0.96;
  fillPolygon(g, {{b, a}, {c, a}, {d, b}, {d, c}, {c, d}, {b, d}, {a, c}, {a, b}});
}

void magnifier(GraphicsContext& g, double width) {
  ring(g, {0.42, 0.42}, 0.28, width);
  // The handle starts where the ring crosses the diagonal: 0.42 + 0.28 * 0.707 is about 0.62. A
  // new radius or centre for the ring needs a new starting point here.
  polyline(g, {{0.63, 0.63}, {0.88, 0.88}}, width * 1.3);
}

// Fills the head and shoulders itself, so a caller has nothing left to fill, unlike shieldPath or
// boltPath. The head ends at y 0.52 and the shoulders start at 0.56, which keeps a thin gap as the
// neck.
void personPath(GraphicsContext& g) {
  fillCircle(g, {0.5, 0.36}, 0.16);
  g.beginPath();
  g.moveTo({0.2, 0.84});
  g.curveTo({0.22, 0.62}, {0.36, 0.56}, {0.5, 0.56});
  g.curveTo({0.64, 0.56}, {0.78, 0.62}, {0.8, 0.84});
  g.closePath();
  g.fillPath();
}

void keyShape(GraphicsContext& g) {
  // A bow with a hole and a bit with two teeth, at an angle.
  fillCircle(g, {0.3, 0.3}, 0.22);
  // The hole sits up and left of the bow's centre, away from the shaft, which starts at 0.4 and so
  // doesn't run into it.
  erase(g, [&] { fillCircle(g, {0.25, 0.25}, 0.07); });
  polyline(g, {{0.4, 0.4}, {0.84, 0.84}}, 0.13);
  // Both teeth leave the shaft at right angles, going down and left by equal amounts in x and y.
  polyline(g, {{0.68, 0.68}, {0.56, 0.8}}, 0.11);
  polyline(g, {{0.8, 0.8}, {0.7, 0.9}}, 0.11);
}

void padlock(GraphicsContext& g, Rect box) {
  within(g, box, [](GraphicsContext& g) {
    // With y growing downwards, the angles from pi to 2 pi pass over the top, giving the upper
    // half of the shackle. Its ends lie at x 0.28 and 0.72, where the two straight legs take over
    // and run to 0.48, just inside the body that starts at 0.46.
    arc(g, {0.5, 0.4}, 0.22, kPi, 2 * kPi, 0.11);
    polyline(g, {{0.28, 0.4}, {0.28, 0.48}}, 0.11);
    polyline(g, {{0.72, 0.4}, {0.72, 0.48}}, 0.11);
    fillRoundRect(g, Rect(0.16, 0.46, 0.68, 0.5), 0.08);
  });
}

}  // namespace

// Enters one drawing function per symbol name. The functions capture nothing and draw in a unit
// square with the origin at the top left, so a glyph can be reused inside another through within.
// Shapes are painted in order, and an erase cuts into what the same glyph has drawn before it.
void addMarkGlyphs(GlyphTable& t) {
  t["chevron.down"] = [](GraphicsContext& g) { polyline(g, {{0.18, 0.36}, {0.5, 0.68}, {0.82, 0.36}}, 0.14); };
  t["chevron.right"] = [](GraphicsContext& g) { polyline(g, {{0.36, 0.18}, {0.68, 0.5}, {0.36, 0.82}}, 0.14); };
  t["chevron.left"] = [](GraphicsContext& g) { polyline(g, {{0.64, 0.18}, {0.32, 0.5}, {0.64, 0.82}}, 0.14); };
  t["chevron.up"] = [](GraphicsContext& g) { polyline(g, {{0.18, 0.64}, {0.5, 0.32}, {0.82, 0.64}}, 0.14); };
  t["checkmark"] = [](GraphicsContext& g) { checkmarkStroke(g); };
  t["xmark"] = [](GraphicsContext& g) { xmarkStroke(g); };
  t["circle"] = [](GraphicsContext& g) { ring(g, {0.5, 0.5}, 0.42, 0.08); };
  t["checkmark.circle.fill"] = [](GraphicsContext& g) {
    inFilledCircle(g, [](GraphicsContext& g) { checkmarkStroke(g, 0.2); });
  };
  t["xmark.circle.fill"] = [](GraphicsContext& g) {
    inFilledCircle(g, [](GraphicsContext& g) { xmarkStroke(g, 0.2); });
  };
  t["plus.circle"] = [](GraphicsContext& g) {
    inRing(g, [](GraphicsContext& g) {
      polyline(g, {{0.5, 0.1}, {0.5, 0.9}}, 0.17);
      polyline(g, {{0.1, 0.5}, {0.9, 0.5}}, 0.17);
    });
  };
  t["info.circle"] = [](GraphicsContext& g) {
    ring(g, {0.5, 0.5}, 0.42, 0.08);
    polyline(g, {{0.5, 0.45}, {0.5, 0.72}}, 0.1);
    // The dot ends at y 0.37 and the stem begins at 0.45, so the two stay apart even with a
    // rounded end on the stem.
    fillCircle(g, {0.5, 0.31}, 0.06);
  };
  t["exclamationmark.triangle.fill"] = [](GraphicsContext& g) {
    g.beginPath();
    g.moveTo({0.5, 0.06});
    g.lineTo({0.96, 0.9});
    g.lineTo({0.04, 0.9});
    g.closePath();
    g.fillPath();
    // The mark's box sits low because the triangle narrows upwards. At the top of the box, y 0.34,
    // the triangle is about 0.31 wide and still holds the 0.24 of the box, leaving solid colour on
    // both sides.
    erase(g, [&] { within(g, Rect(0.38, 0.34, 0.24, 0.5), [](GraphicsContext& g) { exclamation(g); }); });
  };
  t["xmark.octagon.fill"] = [](GraphicsContext& g) {
    octagon(g);
    // The cross is cut after the octagon is filled; the other way round, the fill would cover it.
    // The box is centred, running from 0.24 to 0.76 both ways.
    erase(g, [&] { within(g, Rect(0.24, 0.24, 0.52, 0.52), [](GraphicsContext& g) { xmarkStroke(g, 0.2); }); });
  };
  t["exclamationmark.octagon.fill"] = [](GraphicsContext& g) {
    octagon(g);
    erase(g, [&] { within(g, Rect(0.36, 0.2, 0.28, 0.6), [](GraphicsContext& g) { exclamation(g); }); });
  };
  t["checkmark.seal.fill"] = [](GraphicsContext& g) {
    // A rosette of twelve bumps.
    g.beginPath();
    // Steps of 15 degrees alternate between an outer and an inner radius, so 24 steps give twelve
    // points. Step 24 lands on the start again, and the outline is complete before closePath.
    for (int i = 0; i <= 24; ++i) {
      // Subtracting a quarter turn puts the first point at the top: for i = 0 it is (0.5, 0.02).
      const double a = kPi * i / 12 - kPi / 2;
      const double r = i % 2 == 0 ? 0.48 : 0.4;
      const Point p{0.5 + r * std::cos(a), 0.5 + r * std::sin(a)};
      if (i == 0)
        g.moveTo(p);
      else
        g.lineTo(p);
    }
    g.closePath();
    g.fillPath();
    erase(g, [&] { within(g, Rect(0.25, 0.25, 0.5, 0.5), [](GraphicsContext& g) { checkmarkStroke(g, 0.2); }); });
  };
  t["sparkles"] = [](GraphicsContext& g) {
    // One path collects all three stars and is filled once, since star neither begins nor fills a
    // path.
    g.beginPath();
    star(g, {0.42, 0.56}, 0.36);
    star(g, {0.8, 0.2}, 0.16);
    star(g, {0.84, 0.8}, 0.11);
    g.fillPath();
  };
  t["leaf.fill"] = [](GraphicsContext& g) {
    g.beginPath();
    g.moveTo({0.16, 0.86});
    g.curveTo({0.1, 0.4}, {0.4, 0.12}, {0.9, 0.1});
    g.curveTo({0.92, 0.56}, {0.66, 0.88}, {0.16, 0.86});
    g.closePath();
    g.fillPath();
    // The vein is cut out of the filled leaf and stops at (0.62, 0.4), well short of the tip at
    // (0.9, 0.1), so the leaf stays in one piece.
    erase(g, [&] { polyline(g, {{0.2, 0.82}, {0.62, 0.4}}, 0.07); });
  };
  t["flame.fill"] = [](GraphicsContext& g) {
    g.beginPath();
    g.moveTo({0.5, 0.04});
    g.curveTo({0.62, 0.3}, {0.86, 0.42}, {0.84, 0.64});
    g.curveTo({0.82, 0.86}, {0.66, 0.96}, {0.5, 0.96});
    g.curveTo({0.3, 0.96}, {0.16, 0.84}, {0.16, 0.64});
    // The left side climbs to a second, lower tip at (0.34, 0.22). The next curve drops into the
    // notch at (0.44, 0.46), and the last one returns to the main tip where the path began.
    g.curveTo({0.16, 0.46}, {0.3, 0.36}, {0.34, 0.22});
    g.curveTo({0.42, 0.32}, {0.44, 0.4}, {0.44, 0.46});
    g.curveTo({0.52, 0.34}, {0.54, 0.18}, {0.5, 0.04});
    g.closePath();
    g.fillPath();
  };
  t["globe"] = [](GraphicsContext& g) {
    ring(g, {0.5, 0.5}, 0.44, 0.07);
    g.beginPath();
    // The ellipse is as tall as the ring's centre line, 0.06 to 0.94, so the meridians meet the
    // ring at the poles.
    g.addEllipse(Rect(0.3, 0.06, 0.4, 0.88));
    g.setLineWidth(0.07);
    g.strokePath();
    polyline(g, {{0.06, 0.5}, {0.94, 0.5}}, 0.07);
    // The parallels end on the inner edge of the ring. That edge has radius 0.44 - 0.035 = 0.405,
    // and 0.22 above the centre its half width is 0.34, hence x from 0.16 to 0.84.
    polyline(g, {{0.16, 0.28}, {0.84, 0.28}}, 0.06);
    polyline(g, {{0.16, 0.72}, {0.84, 0.72}}, 0.06);
  };
  t["bolt.fill"] = [](GraphicsContext& g) {
    // boltPath leaves its path for the caller to paint, so the fill has to follow.
    boltPath(g);
    g.fillPath();
  };
  t["bolt.circle.fill"] = [](GraphicsContext& g) {
    inFilledCircle(g, [](GraphicsContext& g) {
      boltPath(g);
      g.fillPath();
    });
  };
  t["sun.max.fill"] = [](GraphicsContext& g) {
    fillCircle(g, {0.5, 0.5}, 0.2);
    for (int i = 0; i < 8; ++i) {
      // Eight rays, 45 degrees apart, run from radius 0.31 to 0.45. The disc ends at 0.2, so a gap
      // of 0.11 separates it from the rays. For i = 0 the ray goes from (0.81, 0.5) to (0.95,
      // 0.5).
      const double a = kPi * i / 4;
      polyline(
          g,
          {{0.5 + 0.31 * std::cos(a), 0.5 + 0.31 * std::sin(a)}, {0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(a)}},
          0.08);
    }
  };
  t["magnifyingglass"] = [](GraphicsContext& g) { magnifier(g, 0.1); };
  t["magnifyingglass.circle.fill"] = [](GraphicsContext& g) {
    inFilledCircle(g, [](GraphicsContext& g) { magnifier(g, 0.15); });
  };
  t["square.grid.2x2.fill"] = [](GraphicsContext& g) {
    // Two tiles of 0.38 and a gap of 0.08 fit between margins of 0.08: the first tile ends at 0.46
    // and the second starts at 0.54.
    for (double x : {0.08, 0.54})
      for (double y : {0.08, 0.54}) fillRoundRect(g, Rect(x, y, 0.38, 0.38), 0.08);
  };
  t["tablecells.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.04, 0.14, 0.92, 0.72), 0.1);
    erase(g, [&] {
      // The cuts split the height of 0.72 into three rows of 0.24, and the width into columns of
      // about 0.31. They run from edge to edge of the plate, so the cells come fully apart.
      polyline(g, {{0.04, 0.38}, {0.96, 0.38}}, 0.05);
      polyline(g, {{0.04, 0.62}, {0.96, 0.62}}, 0.05);
      polyline(g, {{0.35, 0.14}, {0.35, 0.86}}, 0.05);
      polyline(g, {{0.65, 0.14}, {0.65, 0.86}}, 0.05);
    });
  };
  t["qrcode"] = [](GraphicsContext& g) {
    // Three corners get a large square; the lower right one is left to the small squares below.
    for (Point corner : {Point{0.06, 0.06}, Point{0.6, 0.06}, Point{0.06, 0.6}}) {
      g.beginPath();
      // The outline is inset by half its line width, so the stroke's outer edge falls on the
      // corner and the whole mark is 0.34 wide. The inner square of 0.12 is then centred with 0.11
      // on each side, of which the stroke takes 0.07.
      g.addRect(Rect(corner.x + 0.035, corner.y + 0.035, 0.27, 0.27));
      g.setLineWidth(0.07);
      g.strokePath();
      g.beginPath();
      g.addRect(Rect(corner.x + 0.11, corner.y + 0.11, 0.12, 0.12));
      g.fillPath();
    }
    // Some squares overlap slightly on purpose of their positions: the one at 0.6 ends at 0.72
    // while its neighbour starts at 0.7, so they join at the corners.
    for (Point p : {Point{0.6, 0.6}, Point{0.8, 0.6}, Point{0.7, 0.7}, Point{0.6, 0.82}, Point{0.82, 0.82},
                    Point{0.44, 0.44}, Point{0.44, 0.1}, Point{0.1, 0.44}}) {
      g.beginPath();
      g.addRect(Rect(p.x, p.y, 0.12, 0.12));
      g.fillPath();
    }
  };
  t["checkerboard.shield"] = [](GraphicsContext& g) {
    shieldPath(g);
    g.setLineWidth(0.07);
    g.strokePath();
    g.saveState();
    // The shield is built anew for the clip, so this doesn't depend on the path outlasting the
    // stroke above. Saving the state first confines the clip to the squares.
    shieldPath(g);
    g.clipToPath();
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 5; ++col)
        if ((row + col) % 2 == 0) {
          g.beginPath();
          // Five columns of 0.16 cover x from 0.1 to 0.9 and five rows of 0.18 cover y from 0.1 to
          // 1. Squares with an even row and column sum are filled, such as columns 0, 2 and 4 in
          // the top row, and the clip trims them to the shield.
          g.addRect(Rect(0.1 + col * 0.16, 0.1 + row * 0.18, 0.16, 0.18));
          g.fillPath();
        }
    g.restoreState();
  };
  t["shield.lefthalf.filled"] = [](GraphicsContext& g) { halfShield(g, 0.075); };
  t["lock.shield.fill"] = [](GraphicsContext& g) {
    shieldPath(g);
    g.fillPath();
    // The whole padlock is drawn as a cut-out, so shackle and body both show as holes in the
    // shield.
    erase(g, [&] { padlock(g, Rect(0.3, 0.26, 0.4, 0.46)); });
  };
  t["checkmark.shield.fill"] = [](GraphicsContext& g) {
    shieldPath(g);
    g.fillPath();
    erase(g, [&] { within(g, Rect(0.24, 0.22, 0.52, 0.52), [](GraphicsContext& g) { checkmarkStroke(g, 0.2); }); });
  };
  t["lock.fill"] = [](GraphicsContext& g) {
    padlock(g, Rect(0.1, 0.04, 0.8, 0.92));
    // The keyhole is placed in the full square, not in the padlock's box. There the body spans
    // about 0.46 to 0.92 in y, so a changed box means moving this slot as well.
    erase(g, [&] { polyline(g, {{0.5, 0.6}, {0.5, 0.74}}, 0.1); });
  };
  t["key.fill"] = [](GraphicsContext& g) { keyShape(g); };
  t["key.viewfinder"] = [](GraphicsContext& g) {
    for (Point c : {Point{0.06, 0.06}, Point{0.94, 0.06}, Point{0.94, 0.94}, Point{0.06, 0.94}}) {
      // The signs turn both arms of a bracket inwards. For the corner (0.94, 0.06) dx is -0.2 and
      // dy is 0.2, so the line runs (0.94, 0.26), (0.94, 0.06), (0.74, 0.06).
      const double dx = c.x < 0.5 ? 0.2 : -0.2, dy = c.y < 0.5 ? 0.2 : -0.2;
      polyline(g, {{c.x, c.y + dy}, c, {c.x + dx, c.y}}, 0.07);
    }
    within(g, Rect(0.22, 0.22, 0.56, 0.56), keyShape);
  };
  t["tag.fill"] = [](GraphicsContext& g) {
    fillPolygon(g, {{0.08, 0.08}, {0.5, 0.08}, {0.94, 0.52}, {0.52, 0.94}, {0.08, 0.5}});
    erase(g, [&] { fillCircle(g, {0.28, 0.28}, 0.08); });
  };
  t["gearshape"] = [](GraphicsContext& g) { gear(g, {0.5, 0.5}, 0.44, false); };
  t["safari"] = [](GraphicsContext& g) {
    ring(g, {0.5, 0.5}, 0.43, 0.075);
    fillPolygon(g, {{0.74, 0.26}, {0.56, 0.56}, {0.44, 0.44}});
    // The two halves of the needle share the edge from (0.44, 0.44) to (0.56, 0.56), and their
    // tips mirror each other through the centre. One is filled and the other outlined to tell the
    // ends apart.
    strokePolygon(g, {{0.26, 0.74}, {0.44, 0.44}, {0.56, 0.56}}, 0.05);
  };
  t["scribble.variable"] = [](GraphicsContext& g) {
    g.beginPath();
    g.moveTo({0.08, 0.7});
    g.curveTo({0.2, 0.2}, {0.34, 0.2}, {0.34, 0.5});
    // The first control point continues the previous curve's vertical direction at (0.34, 0.5), so
    // the join shows no kink.
    g.curveTo({0.34, 0.8}, {0.5, 0.8}, {0.56, 0.4});
    g.curveTo({0.62, 0.1}, {0.8, 0.2}, {0.92, 0.36});
    g.setLineWidth(0.09);
    g.setLineCap(GraphicsContext::LineCap::round);
    g.strokePath();
    polyline(g, {{0.5, 0.9}, {0.92, 0.9}}, 0.07);
  };
  t["point.3.connected.trianglepath.dotted"] = [](GraphicsContext& g) {
    const Point a{0.5, 0.14}, b{0.14, 0.84}, c{0.86, 0.84};
    for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
      for (int i = 1; i < 5; ++i) {
        // The divisor is a double; with whole numbers each fraction here would be 0 and the dots
        // would pile up on the corner.
        const double f = i / 5.0;
        fillCircle(g, {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f}, 0.03);
      }
    for (Point p : {a, b, c}) fillCircle(g, p, 0.12);
  };
  t["timer"] = [](GraphicsContext& g) {
    // The arc starts 0.35 radians, about 20 degrees, past the top and goes round to the top,
    // leaving a gap to the right of the tick. The arc's highest point, 0.54 - 0.4 = 0.14, is where
    // the tick begins.
    arc(g, {0.5, 0.54}, 0.4, -kPi / 2 + 0.35, 1.5 * kPi, 0.08);
    polyline(g, {{0.5, 0.14}, {0.5, 0.3}}, 0.08);
    polyline(g, {{0.5, 0.54}, {0.3, 0.34}}, 0.1);
    fillCircle(g, {0.5, 0.54}, 0.07);
  };
  t["gauge.with.dots.needle.33percent"] = [](GraphicsContext& g) {
    ring(g, {0.5, 0.5}, 0.43, 0.075);
    for (int i = 0; i <= 6; ++i) {
      // Seven dots, 42 degrees apart, sweep 252 degrees from lower left over the top to lower
      // right. The dot for i = 3 is at 1.5 pi, straight up.
      const double a = kPi * (0.8 + 1.4 * i / 6);
      fillCircle(g, {0.5 + 0.3 * std::cos(a), 0.56 + 0.3 * std::sin(a)}, 0.035);
    }
    // A third of the sweep is the same angle as the dot for i = 2, so the needle points straight
    // at that dot and, at length 0.26, stops just short of it.
    const double needle = kPi * (0.8 + 1.4 / 3);
    polyline(g, {{0.5, 0.56}, {0.5 + 0.26 * std::cos(needle), 0.56 + 0.26 * std::sin(needle)}}, 0.08);
    fillCircle(g, {0.5, 0.56}, 0.07);
  };
  t["thermometer.medium"] = [](GraphicsContext& g) {
    strokeRoundRect(g, Rect(0.4, 0.06, 0.2, 0.62), 0.1, 0.07);
    ring(g, {0.5, 0.76}, 0.17, 0.07);
    fillCircle(g, {0.5, 0.76}, 0.11);
    // The upper end of this line sets the level shown; the lower end at 0.7 reaches into the
    // bulb's disc, whose top is at 0.65.
    polyline(g, {{0.5, 0.42}, {0.5, 0.7}}, 0.08);
    for (double y : {0.2, 0.32, 0.44}) polyline(g, {{0.68, y}, {0.78, y}}, 0.05);
  };
  t["brain.head.profile"] = [](GraphicsContext& g) {
    // A head facing right with a brain's folds inside.
    g.beginPath();
    g.moveTo({0.3, 0.96});
    g.lineTo({0.3, 0.78});
    g.curveTo({0.1, 0.66}, {0.08, 0.36}, {0.24, 0.2});
    g.curveTo({0.4, 0.04}, {0.72, 0.04}, {0.82, 0.3});
    g.lineTo({0.92, 0.56});
    g.lineTo({0.82, 0.58});
    g.lineTo({0.82, 0.76});
    g.lineTo({0.64, 0.78});
    g.lineTo({0.64, 0.96});
    g.setLineWidth(0.07);
    g.setLineJoin(GraphicsContext::LineJoin::round);
    // The path is stroked without being closed, which leaves the neck open at the bottom instead
    // of drawing a line across it.
    g.strokePath();
    arc(g, {0.38, 0.4}, 0.1, kPi * 0.8, kPi * 2.1, 0.06);
    arc(g, {0.56, 0.36}, 0.1, kPi * 1.0, kPi * 2.2, 0.06);
    polyline(g, {{0.42, 0.5}, {0.46, 0.62}}, 0.06);
  };
  t["person.crop.circle"] = [](GraphicsContext& g) {
    g.saveState();
    g.beginPath();
    g.addEllipse(Rect(0.06, 0.06, 0.88, 0.88));
    g.clipToPath();
    personPath(g);
    // The clip has to go before the ring is drawn. It has radius 0.44, the ring's centre line, and
    // would cut away the outer half of the ring's stroke.
    g.restoreState();
    ring(g, {0.5, 0.5}, 0.44, 0.07);
  };
  t["person.crop.circle.badge.exclamationmark"] = [](GraphicsContext& g) {
    // No clip is needed here: the lower corners of the shoulders lie about 0.45 from the centre,
    // under the ring's stroke from 0.40 to 0.48. The box of 0.86 leaves the right and bottom
    // margins free for the badge.
    within(g, Rect(0, 0, 0.86, 0.86), [](GraphicsContext& g) {
      personPath(g);
      ring(g, {0.5, 0.5}, 0.44, 0.08);
    });
    badge(
        g,
        [](GraphicsContext& g) {
          polyline(g, {{0.5, 0.12}, {0.5, 0.56}}, 0.26);
          fillCircle(g, {0.5, 0.86}, 0.13);
        },
        0.44);
  };
  t["lightbulb.fill"] = [](GraphicsContext& g) {
    g.beginPath();
    g.moveTo({0.36, 0.7});
    g.curveTo({0.36, 0.56}, {0.18, 0.5}, {0.18, 0.34});
    g.curveTo({0.18, 0.14}, {0.34, 0.04}, {0.5, 0.04});
    g.curveTo({0.66, 0.04}, {0.82, 0.14}, {0.82, 0.34});
    g.curveTo({0.82, 0.5}, {0.64, 0.56}, {0.64, 0.7});
    g.closePath();
    g.fillPath();
    polyline(g, {{0.38, 0.8}, {0.62, 0.8}}, 0.07);
    polyline(g, {{0.42, 0.92}, {0.58, 0.92}}, 0.07);
  };
  t["ladybug.fill"] = [](GraphicsContext& g) {
    fillCircle(g, {0.5, 0.22}, 0.14);
    g.beginPath();
    g.addEllipse(Rect(0.16, 0.26, 0.68, 0.68));
    g.fillPath();
    erase(g, [&] {
      // Head and body overlap and fill as one shape, so the wing line and spots are cut after both
      // are drawn.
      polyline(g, {{0.5, 0.3}, {0.5, 0.94}}, 0.05);
      for (Point p : {Point{0.34, 0.5}, Point{0.66, 0.5}, Point{0.32, 0.74}, Point{0.68, 0.74}}) fillCircle(g, p, 0.06);
    });
    polyline(g, {{0.4, 0.1}, {0.32, 0.02}}, 0.05);
    polyline(g, {{0.6, 0.1}, {0.68, 0.02}}, 0.05);
  };
  t["cup.and.saucer.fill"] = [](GraphicsContext& g) {
    g.beginPath();
    g.moveTo({0.14, 0.3});
    g.lineTo({0.7, 0.3});
    g.lineTo({0.66, 0.62});
    g.curveTo({0.64, 0.72}, {0.58, 0.76}, {0.5, 0.76});
    g.lineTo({0.34, 0.76});
    g.curveTo({0.26, 0.76}, {0.2, 0.72}, {0.18, 0.62});
    g.closePath();
    g.fillPath();
    // From minus to plus a quarter turn the arc passes through angle 0, which gives the right half
    // of a circle, the handle.
    arc(g, {0.74, 0.44}, 0.1, -kPi / 2, kPi / 2, 0.07);
    polyline(g, {{0.08, 0.88}, {0.84, 0.88}}, 0.08);
    for (double x : {0.32, 0.52}) polyline(g, {{x, 0.08}, {x + 0.04, 0.14}, {x, 0.2}}, 0.05);
  };
  t["stethoscope"] = [](GraphicsContext& g) {
    polyline(g, {{0.2, 0.06}, {0.16, 0.1}, {0.16, 0.36}}, 0.07);
    polyline(g, {{0.52, 0.06}, {0.56, 0.1}, {0.56, 0.36}}, 0.07);
    // The lower half circle spans x 0.16 to 0.56 and so joins the ends of both tubes. Its lowest
    // point, (0.36, 0.56), starts the hose, which ends at (0.76, 0.64), the bottom of the chest
    // piece.
    arc(g, {0.36, 0.36}, 0.2, 0, kPi, 0.07);
    g.beginPath();
    g.moveTo({0.36, 0.56});
    g.curveTo({0.36, 0.9}, {0.74, 0.92}, {0.76, 0.64});
    g.setLineWidth(0.07);
    g.strokePath();
    ring(g, {0.76, 0.54}, 0.1, 0.07);
  };
  t["camera.aperture"] = [](GraphicsContext& g) {
    ring(g, {0.5, 0.5}, 0.44, 0.07);
    for (int i = 0; i < 6; ++i) {
      const double a = kPi * i / 3;
      const Point inner{0.5 + 0.16 * std::cos(a), 0.5 + 0.16 * std::sin(a)};
      // Each blade's outer end is turned 0.9 radians ahead of its inner end, which makes the lines
      // slant round the opening. For i = 0 the blade runs from (0.66, 0.5) to about (0.77, 0.84),
      // on the ring's centre line.
      const Point outer{0.5 + 0.44 * std::cos(a + 0.9), 0.5 + 0.44 * std::sin(a + 0.9)};
      polyline(g, {inner, outer}, 0.06);
    }
  };
  t["camera.filters"] = [](GraphicsContext& g) {
    ring(g, {0.36, 0.38}, 0.26, 0.07);
    ring(g, {0.64, 0.38}, 0.26, 0.07);
    ring(g, {0.5, 0.64}, 0.26, 0.07);
  };
  t["scope"] = [](GraphicsContext& g) {
    // Cross hairs: a ring, a centre dot and four ticks through the ring.
    ring(g, {0.5, 0.5}, 0.34, 0.075);
    fillCircle(g, {0.5, 0.5}, 0.07);
    // Each tick is centred on the ring's line, here at y 0.16, and stops at 0.28, leaving space
    // round the centre dot.
    polyline(g, {{0.5, 0.04}, {0.5, 0.28}}, 0.075);
    polyline(g, {{0.5, 0.72}, {0.5, 0.96}}, 0.075);
    polyline(g, {{0.04, 0.5}, {0.28, 0.5}}, 0.075);
    polyline(g, {{0.72, 0.5}, {0.96, 0.5}}, 0.075);
  };
  t["creditcard"] = [](GraphicsContext& g) {
    strokeRoundRect(g, Rect(0.06, 0.2, 0.88, 0.6), 0.1, 0.07);
    polyline(g, {{0.06, 0.38}, {0.94, 0.38}}, 0.1);
    polyline(g, {{0.18, 0.64}, {0.4, 0.64}}, 0.07);
  };
}

}  // namespace platform::ui::SymbolGlyphs
