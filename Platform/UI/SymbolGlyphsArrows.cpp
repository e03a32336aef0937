// Arrows: refresh and sync circles, downloads, exchanges, branches and sending.
#include <cmath>

#include "Platform/UI/SymbolGlyphKit.h"

namespace platform::ui::SymbolGlyphs {

using namespace kit;

namespace {

// An arc that ends in an arrow head along its direction of travel (rising angles).
void arcArrow(GraphicsContext& g, Point c, double r, double from, double to, double width = kLine, double head = 0.22) {
  // The arc stops 0.25 radians early, about 0.09 at radius 0.36, so that its round cap ends under
  // the head instead of showing past the tip.
  arc(g, c, r, from, to - 0.25, width);
  const Point tip{c.x + r * std::cos(to), c.y + r * std::sin(to)};
  // A quarter turn added to the end angle gives the tangent in the direction of rising angles,
  // which is where the head points.
  arrowHead(g, tip, to + kPi / 2, head);
}

// With y down, angles from pi to 2 pi lie in the upper half, so the first arrow runs over the top
// and the second, a half turn away, mostly along the bottom.
void twoCircleArrows(GraphicsContext& g, double width) {
  arcArrow(g, {0.5, 0.5}, 0.36, kPi * 1.05, kPi * 1.9, width, 0.24);
  arcArrow(g, {0.5, 0.5}, 0.36, kPi * 0.05, kPi * 0.9, width, 0.24);
}

void phone(GraphicsContext& g, Rect r) {
  strokeRoundRect(g, r, r.width() * 0.22, 0.07);
  polyline(g, {{r.midX() - r.width() * 0.15, r.minY() + 0.08}, {r.midX() + r.width() * 0.15, r.minY() + 0.08}}, 0.05);
}

}  // namespace

// Assigning through operator[] replaces an entry already stored under the same name, so the order
// in which families are added decides which drawing stays. The stored lambdas capture nothing and
// can outlive this call.
void addArrowGlyphs(GlyphTable& t) {
  t["arrow.clockwise"] = [](GraphicsContext& g) { arcArrow(g, {0.5, 0.52}, 0.36, -kPi * 0.2, kPi * 1.55, 0.09, 0.26); };
  t["arrow.triangle.2.circlepath"] = [](GraphicsContext& g) { twoCircleArrows(g, 0.085); };
  t["arrow.triangle.2.circlepath.circle.fill"] = [](GraphicsContext& g) {
    // The disc helper shrinks the mark to 56 percent, so 0.13 comes out at about 0.073.
    inFilledCircle(g, [](GraphicsContext& g) { twoCircleArrows(g, 0.13); });
  };
  t["clock.arrow.circlepath"] = [](GraphicsContext& g) {
    // Counter-clockwise arc with the head at its start, round a clock's hands.
    arc(g, {0.52, 0.5}, 0.38, -kPi * 0.75, kPi * 0.95, 0.08);
    const double a = -kPi * 0.75;
    // The arc is drawn through rising angles, but this arrow points the other way. The head is
    // therefore placed by hand at the arc's start, shifted slightly to (0.23, 0.33) and aimed
    // downwards.
    arrowHead(g, {0.52 + 0.38 * std::cos(a) - 0.02, 0.5 + 0.38 * std::sin(a) + 0.1}, kPi * 0.6, 0.22);
    polyline(g, {{0.52, 0.28}, {0.52, 0.52}, {0.68, 0.62}}, 0.08);
  };
  t["arrow.down.circle.fill"] = [](GraphicsContext& g) {
    inFilledCircle(g, [](GraphicsContext& g) { arrow(g, {0.5, 0.06}, {0.5, 0.94}, 0.17, 0.44); });
  };
  t["arrow.down.to.line.circle.fill"] = [](GraphicsContext& g) {
    inFilledCircle(g, [](GraphicsContext& g) {
      arrow(g, {0.5, 0.02}, {0.5, 0.74}, 0.16, 0.4);
      polyline(g, {{0.14, 0.94}, {0.86, 0.94}}, 0.14);
    });
  };
  t["arrow.left.arrow.right.circle.fill"] = [](GraphicsContext& g) {
    inFilledCircle(g, [](GraphicsContext& g) {
      arrow(g, {0.06, 0.28}, {0.94, 0.28}, 0.14, 0.34);
      arrow(g, {0.94, 0.72}, {0.06, 0.72}, 0.14, 0.34);
    });
  };
  t["arrow.down.app.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.06, 0.06, 0.88, 0.88), 0.22);
    erase(g, [&] {
      arrow(g, {0.5, 0.2}, {0.5, 0.66}, 0.11, 0.26);
      polyline(g, {{0.28, 0.78}, {0.72, 0.78}}, 0.09);
    });
  };
  t["arrow.triangle.branch"] = [](GraphicsContext& g) {
    polyline(g, {{0.5, 0.96}, {0.5, 0.56}}, 0.085);
    g.beginPath();
    // Both arms start at (0.5, 0.6), inside the stem that reaches up to 0.56, so the three join
    // without a gap. The arms end at 0.24, just below the bases of the heads at about 0.23, and
    // the round caps close the rest.
    g.moveTo({0.5, 0.6});
    g.curveTo({0.5, 0.4}, {0.24, 0.38}, {0.24, 0.24});
    g.moveTo({0.5, 0.6});
    g.curveTo({0.5, 0.4}, {0.76, 0.38}, {0.76, 0.24});
    g.setLineWidth(0.085);
    g.setLineCap(GraphicsContext::LineCap::round);
    g.strokePath();
    arrowHead(g, {0.24, 0.04}, -kPi / 2, 0.22);
    arrowHead(g, {0.76, 0.04}, -kPi / 2, 0.22);
  };
  t["iphone.and.arrow.forward"] = [](GraphicsContext& g) {
    phone(g, Rect(0.08, 0.06, 0.42, 0.88));
    // The shaft starts inside the phone, whose right edge is at 0.5, and crosses that edge.
    arrow(g, {0.42, 0.5}, {0.96, 0.5}, 0.085, 0.24);
  };
  t["paperplane.fill"] = [](GraphicsContext& g) {
    // The two triangles share only the nose at (0.94, 0.06); the narrow wedge left between them
    // reads as the fold.
    fillPolygon(g, {{0.94, 0.06}, {0.06, 0.44}, {0.4, 0.56}});
    fillPolygon(g, {{0.94, 0.06}, {0.44, 0.6}, {0.56, 0.94}});
  };
}

}  // namespace platform::ui::SymbolGlyphs
