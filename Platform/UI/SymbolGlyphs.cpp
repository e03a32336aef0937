/*
 * Looks up a glyph by name in a table of drawing functions and runs it scaled into a centred
 * square of the caller's box. The table is built on first use and not changed afterwards, and the
 * name queries read the same table, except the direction test, which compares fixed names. draw()
 * sets up position, scale and colour and opens a transparency layer; the glyph function then
 * paints in 0...1 coordinates. Glyphs with cut-outs first paint a solid shape, then switch to
 * destinationOut between saveState and restoreState, so they depend on that layer to keep what
 * lies underneath intact.
 */
#include "Platform/UI/SymbolGlyphs.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "Platform/Graphics/GraphicsContext.h"

namespace platform::ui::SymbolGlyphs {

namespace {

using BlendMode = GraphicsContext::BlendMode;
using LineCap = GraphicsContext::LineCap;
using LineJoin = GraphicsContext::LineJoin;

// Each glyph draws in a 0...1 box, y down; the caller has set the fill and stroke colour and a line width.
using Glyph = std::function<void(GraphicsContext&)>;

// Begins a new path, so anything added to the context but not yet painted is lost. The width,
// round cap and round join stay set on the context afterwards, and some glyphs below paint their
// next path with them.
void stroke(GraphicsContext& g, std::initializer_list<Point> points, double width) {
  g.beginPath();
  bool first = true;
  for (Point p : points) {
    if (first) g.moveTo(p);
    else g.lineTo(p);
    first = false;
  }
  g.setLineWidth(width);
  g.setLineCap(LineCap::round);
  g.setLineJoin(LineJoin::round);
  g.strokePath();
}

// Adds a closed subpath without beginning or painting a path, so the caller can collect several
// stars and fill them together. Using the centre as the control point of each side pulls the
// middle of the side to 0.25 * r from the centre on both axes, where a straight side would pass at
// 0.5 * r. For r = 0.36 that is 0.09 instead of 0.18.
void star(GraphicsContext& g, Point c, double r) {
  // A four-pointed sparkle: concave sides through the centre.
  g.moveTo({c.x, c.y - r});
  g.quadTo(c, {c.x + r, c.y});
  g.quadTo(c, {c.x, c.y + r});
  g.quadTo(c, {c.x - r, c.y});
  g.quadTo(c, {c.x, c.y - r});
  g.closePath();
}

// The local static is initialised once, on the first call, even when several threads call at the
// same time. std::less<> lets find() take a string_view directly, without building a std::string.
// Since the table is const, references to its keys and entries stay valid.
const std::map<std::string, Glyph, std::less<>>& glyphs() {
  static const std::map<std::string, Glyph, std::less<>> table = {
      {"chevron.down",
       [](GraphicsContext& g) {
         stroke(g, {{0.18, 0.36}, {0.5, 0.68}, {0.82, 0.36}}, 0.14);
       }},
      {"chevron.right",
       [](GraphicsContext& g) {
         stroke(g, {{0.36, 0.18}, {0.68, 0.5}, {0.36, 0.82}}, 0.14);
       }},
      {"chevron.left",
       [](GraphicsContext& g) {
         stroke(g, {{0.64, 0.18}, {0.32, 0.5}, {0.64, 0.82}}, 0.14);
       }},
      {"chevron.up",
       [](GraphicsContext& g) {
         stroke(g, {{0.18, 0.64}, {0.5, 0.32}, {0.82, 0.64}}, 0.14);
       }},
      {"checkmark",
       [](GraphicsContext& g) {
         stroke(g, {{0.16, 0.54}, {0.4, 0.78}, {0.86, 0.22}}, 0.13);
       }},
      {"xmark",
       [](GraphicsContext& g) {
         stroke(g, {{0.2, 0.2}, {0.8, 0.8}}, 0.13);
         stroke(g, {{0.8, 0.2}, {0.2, 0.8}}, 0.13);
       }},
      {"checkmark.circle.fill",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addEllipse(Rect(0.04, 0.04, 0.92, 0.92));
         g.fillPath();
         // The tick is cut out of the disc, so the disc has to be filled first. Without the
         // restoreState, whatever is painted next would go on erasing.
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         stroke(g, {{0.28, 0.52}, {0.44, 0.68}, {0.74, 0.34}}, 0.11);
         g.restoreState();
       }},
      {"info.circle",
       [](GraphicsContext& g) {
         g.beginPath();
         // The 0.08 line straddles the ellipse, so the ring covers 0.04 to 0.96, the same extent
         // as the filled disc of the checkmark glyph.
         g.addEllipse(Rect(0.08, 0.08, 0.84, 0.84));
         g.setLineWidth(0.08);
         g.strokePath();
         // Round caps stretch the bar to 0.40...0.77. The dot ends at 0.37, which leaves a gap of
         // 0.03.
         stroke(g, {{0.5, 0.45}, {0.5, 0.72}}, 0.1);
         g.beginPath();
         g.addEllipse(Rect(0.44, 0.25, 0.12, 0.12));
         g.fillPath();
       }},
      {"exclamationmark.triangle.fill",
       [](GraphicsContext& g) {
         g.beginPath();
         g.moveTo({0.5, 0.06});
         g.lineTo({0.96, 0.9});
         g.lineTo({0.04, 0.9});
         g.closePath();
         g.fillPath();
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         stroke(g, {{0.5, 0.36}, {0.5, 0.6}}, 0.1);
         g.beginPath();
         g.addEllipse(Rect(0.44, 0.68, 0.12, 0.12));
         g.fillPath();
         g.restoreState();
       }},
      {"sparkles",
       [](GraphicsContext& g) {
         // One path holds all three stars, since star() only appends to it; a beginPath between
         // them would drop the earlier ones.
         g.beginPath();
         star(g, {0.42, 0.56}, 0.36);
         star(g, {0.8, 0.2}, 0.16);
         star(g, {0.84, 0.8}, 0.11);
         g.fillPath();
       }},
      {"leaf.fill",
       [](GraphicsContext& g) {
         g.beginPath();
         g.moveTo({0.16, 0.86});
         // Two curves join the stem end (0.16, 0.86) to the tip (0.9, 0.1), one on each side, and
         // the vein erased below runs along the line between them.
         g.curveTo({0.1, 0.4}, {0.4, 0.12}, {0.9, 0.1});
         g.curveTo({0.92, 0.56}, {0.66, 0.88}, {0.16, 0.86});
         g.closePath();
         g.fillPath();
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         stroke(g, {{0.2, 0.82}, {0.62, 0.4}}, 0.07);
         g.restoreState();
       }},
      {"flame.fill",
       [](GraphicsContext& g) {
         g.beginPath();
         g.moveTo({0.5, 0.04});
         // The outline runs clockwise from the top: down the right side, round the base, up the
         // left side to a smaller tongue at (0.34, 0.22), into the notch at (0.44, 0.46) and back
         // to the top.
         g.curveTo({0.62, 0.3}, {0.86, 0.42}, {0.84, 0.64});
         g.curveTo({0.82, 0.86}, {0.66, 0.96}, {0.5, 0.96});
         g.curveTo({0.3, 0.96}, {0.16, 0.84}, {0.16, 0.64});
         g.curveTo({0.16, 0.46}, {0.3, 0.36}, {0.34, 0.22});
         g.curveTo({0.42, 0.32}, {0.44, 0.4}, {0.44, 0.46});
         g.curveTo({0.52, 0.34}, {0.54, 0.18}, {0.5, 0.04});
         g.closePath();
         g.fillPath();
       }},
      {"globe",
       [](GraphicsContext& g) {
         g.setLineWidth(0.07);
         g.beginPath();
         g.addEllipse(Rect(0.06, 0.06, 0.88, 0.88));
         g.strokePath();
         g.beginPath();
         g.addEllipse(Rect(0.3, 0.06, 0.4, 0.88));
         g.strokePath();
         stroke(g, {{0.06, 0.5}, {0.94, 0.5}}, 0.07);
         // At this height the circle spans about 0.12 to 0.88, so a line from 0.16 to 0.84 with
         // 0.03 of round cap at each end meets the circle without sticking out. The lower line
         // mirrors it.
         stroke(g, {{0.16, 0.28}, {0.84, 0.28}}, 0.06);
         stroke(g, {{0.16, 0.72}, {0.84, 0.72}}, 0.06);
       }},
      {"bubble.left.and.exclamationmark.bubble.right",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addRoundedRect(Rect(0.02, 0.1, 0.58, 0.44), 0.16);
         // The tail is a second subpath in the bubble's path, starting inside the bubble so that
         // the two join. Filling closes an open subpath, so its three points are enough.
         g.moveTo({0.12, 0.5});
         g.lineTo({0.1, 0.66});
         g.lineTo({0.28, 0.52});
         g.fillPath();
         g.beginPath();
         g.addRoundedRect(Rect(0.38, 0.4, 0.6, 0.44), 0.16);
         g.moveTo({0.88, 0.8});
         g.lineTo({0.9, 0.96});
         g.lineTo({0.72, 0.82});
         g.fillPath();
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         // The mark is centred on x = 0.68, the middle of the right bubble (0.38 to 0.98). It is
         // erased after both bubbles are filled.
         stroke(g, {{0.68, 0.5}, {0.68, 0.64}}, 0.07);
         g.beginPath();
         g.addEllipse(Rect(0.645, 0.7, 0.07, 0.07));
         g.fillPath();
         g.restoreState();
       }},
      // The window chrome's glyphs.
      {"tag.fill",
       [](GraphicsContext& g) {
         g.beginPath();
         g.moveTo({0.08, 0.12});
         g.lineTo({0.5, 0.12});
         g.lineTo({0.92, 0.54});
         g.lineTo({0.54, 0.92});
         g.lineTo({0.08, 0.46});
         g.closePath();
         g.fillPath();
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         g.beginPath();
         g.addEllipse(Rect(0.2, 0.24, 0.14, 0.14));
         g.fillPath();
         g.restoreState();
       }},
      {"clock.arrow.circlepath",
       [](GraphicsContext& g) {
         g.beginPath();
         // The arc sweeps 4.9 radians, about 281 degrees, and leaves its gap on the left. It
         // starts near (0.19, 0.32), where the corner of the arrow's chevron below is placed.
         g.addArc({0.52, 0.52}, 0.38, -2.6, 2.3, false);
         g.setLineWidth(0.08);
         g.setLineCap(LineCap::round);
         g.strokePath();
         stroke(g, {{0.06, 0.2}, {0.15, 0.35}, {0.31, 0.27}}, 0.08);
         stroke(g, {{0.52, 0.3}, {0.52, 0.54}, {0.68, 0.64}}, 0.08);
       }},
      {"doc.text.magnifyingglass",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addRoundedRect(Rect(0.12, 0.04, 0.56, 0.76), 0.08);
         g.setLineWidth(0.07);
         g.strokePath();
         stroke(g, {{0.24, 0.22}, {0.54, 0.22}}, 0.06);
         stroke(g, {{0.24, 0.36}, {0.46, 0.36}}, 0.06);
         // No width is set for the lens, so it is drawn with the 0.06 left by the last stroke()
         // call. Moving or changing the text lines above also changes the lens.
         g.beginPath();
         g.addEllipse(Rect(0.46, 0.48, 0.3, 0.3));
         g.strokePath();
         stroke(g, {{0.72, 0.74}, {0.9, 0.92}}, 0.09);
       }},
      {"arrow.clockwise",
       [](GraphicsContext& g) {
         g.beginPath();
         // The sweep of 5.4 radians, about 309 degrees, leaves the gap at the top. The triangle
         // filled below covers the arc's start near (0.62, 0.22).
         g.addArc({0.5, 0.54}, 0.34, -1.2, 4.2, false);
         g.setLineWidth(0.09);
         g.setLineCap(LineCap::round);
         g.strokePath();
         g.beginPath();
         g.moveTo({0.58, 0.04});
         g.lineTo({0.82, 0.2});
         g.lineTo({0.56, 0.34});
         g.closePath();
         g.fillPath();
       }},
      {"doc.on.doc",
       [](GraphicsContext& g) {
         g.setLineWidth(0.07);
         g.beginPath();
         g.addRoundedRect(Rect(0.3, 0.06, 0.54, 0.66), 0.08);
         g.strokePath();
         g.beginPath();
         g.addRoundedRect(Rect(0.14, 0.26, 0.54, 0.66), 0.08);
         g.fillPath();
       }},
      {"folder",
       [](GraphicsContext& g) {
         g.beginPath();
         g.moveTo({0.06, 0.26});
         g.lineTo({0.36, 0.26});
         g.lineTo({0.44, 0.34});
         g.lineTo({0.94, 0.34});
         g.lineTo({0.94, 0.84});
         g.lineTo({0.06, 0.84});
         g.closePath();
         g.setLineWidth(0.08);
         g.setLineJoin(LineJoin::round);
         g.strokePath();
         stroke(g, {{0.06, 0.44}, {0.94, 0.44}}, 0.07);
       }},
      {"trash",
       [](GraphicsContext& g) {
         stroke(g, {{0.12, 0.22}, {0.88, 0.22}}, 0.08);
         stroke(g, {{0.38, 0.22}, {0.42, 0.1}, {0.58, 0.1}, {0.62, 0.22}}, 0.07);
         // The can stays an open path, with no line across its top. Its ends take the round cap
         // that the stroke() calls for the lid left on the context.
         g.beginPath();
         g.moveTo({0.2, 0.3});
         g.lineTo({0.26, 0.92});
         g.lineTo({0.74, 0.92});
         g.lineTo({0.8, 0.3});
         g.setLineWidth(0.08);
         g.setLineJoin(LineJoin::round);
         g.strokePath();
         stroke(g, {{0.42, 0.42}, {0.43, 0.78}}, 0.06);
         stroke(g, {{0.58, 0.42}, {0.57, 0.78}}, 0.06);
       }},
      {"xmark.circle.fill",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addEllipse(Rect(0.04, 0.04, 0.92, 0.92));
         g.fillPath();
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         stroke(g, {{0.34, 0.34}, {0.66, 0.66}}, 0.1);
         stroke(g, {{0.66, 0.34}, {0.34, 0.66}}, 0.1);
         g.restoreState();
       }},
  };
  return table;
}

}  // namespace

bool isKnown(std::string_view name) { return glyphs().find(name) != glyphs().end(); }

// The views point into the table's own keys, which live as long as the table, so no text is
// copied. Iterating a std::map yields the names in sorted order.
const std::vector<std::string_view>& knownNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> result;
    for (const auto& entry : glyphs()) result.push_back(entry.first);
    return result;
  }();
  return names;
}

// Compares the name alone and does not consult the table, so it can be true for a name draw()
// refuses, such as "arrow.right". draw() does no mirroring itself; that is left to the caller.
bool isDirectional(std::string_view name) {
  return name == "chevron.right" || name == "chevron.left" || name == "chevron.forward" ||
         name == "chevron.backward" || name == "arrow.right" || name == "arrow.left";
}

// An unknown name returns before the context is touched. The saveState and beginTransparencyLayer
// calls are nested, so they have to be closed in reverse order.
bool draw(std::string_view name, GraphicsContext& context, Rect box, GraphicsColor color) {
  const auto found = glyphs().find(name);
  if (found == glyphs().end()) return false;
  // The shorter side gives the square, centred along the longer one: a 40 by 20 box at the origin
  // gives side 20 and a shift of (10, 0), so the glyph is not stretched.
  const double side = std::min(box.width(), box.height());
  context.saveState();
  context.translate(box.midX() - side / 2, box.midY() - side / 2);
  context.scale(side, side);
  context.setFillColor(color);
  context.setStrokeColor(color);
  // Glyphs erase inner details; keep that within the glyph.
  context.beginTransparencyLayer();
  found->second(context);
  context.endTransparencyLayer();
  context.restoreState();
  return true;
}

}  // namespace platform::ui::SymbolGlyphs
