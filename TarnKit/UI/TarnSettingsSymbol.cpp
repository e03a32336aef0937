#include "TarnKit/UI/TarnSettingsSymbol.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/UI/SymbolGlyphs.h"

namespace tarn {

using platform::GraphicsColor;
using platform::GraphicsContext;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Cut-outs in filled glyphs take the colour of the sheets' dark ground.
constexpr GraphicsColor kCutOut = GraphicsColor::rgb(0.08, 0.08, 0.13);

// The largest centred square, less the inset on each side: a 40 by 20 size with inset 1 gives side
// 18 at (11, 1). An inset above half the shorter side would make the side negative.
Rect square(Size size, double inset = 0) {
  const double side = std::min(size.width, size.height) - 2 * inset;
  return {{(size.width - side) / 2, (size.height - side) / 2}, {side, side}};
}

void filledCircle(GraphicsContext& g, Rect box, GraphicsColor color) {
  g.setFillColor(color);
  g.beginPath();
  g.addEllipse(box);
  g.fillPath();
}

Rect inset(Rect box, double fraction) {
  const double d = box.size.width * fraction;
  return {{box.origin.x + d, box.origin.y + d}, {box.size.width - 2 * d, box.size.height - 2 * d}};
}

bool drawStandIn(const std::string& name, GraphicsContext& g, Size size, GraphicsColor color) {
  const Rect box = square(size, std::min(size.width, size.height) * 0.04);
  const double side = box.size.width;
  if (name == "xmark.circle.fill") {
    filledCircle(g, box, color);
    return platform::ui::SymbolGlyphs::draw("xmark", g, inset(box, 0.28), kCutOut);
  }
  if (name == "checkmark.seal.fill") {
    return platform::ui::SymbolGlyphs::draw("checkmark.circle.fill", g, box, color);
  }
  if (name == "sparkles.rectangle.stack.fill") {
    // A card in front of a fainter one, with sparkles cut into it.
    g.setFillColor(color.withAlpha(color.alpha * 0.45));
    g.beginPath();
    g.addRoundedRect({{box.origin.x + side * 0.18, box.origin.y}, {side * 0.64, side * 0.2}}, side * 0.06);
    g.fillPath();
    // The back card covers the top 0.2 of the square and this one starts at 0.24, so a thin gap
    // separates them.
    const Rect front{{box.origin.x, box.origin.y + side * 0.24}, {side, side * 0.76}};
    g.setFillColor(color);
    g.beginPath();
    g.addRoundedRect(front, side * 0.14);
    g.fillPath();
    return platform::ui::SymbolGlyphs::draw(
        "sparkles", g, {{front.origin.x + side * 0.22, front.origin.y + side * 0.1}, {side * 0.56, side * 0.56}},
        kCutOut);
  }
  if (name == "arrow.triangle.2.circlepath.circle.fill") {
    filledCircle(g, box, color);
    const Point centre{box.origin.x + side / 2, box.origin.y + side / 2};
    const double radius = side * 0.26;
    g.setStrokeColor(kCutOut);
    // At least 1, so the stroke does not fade away in small icons: a side of 10 would give 0.9.
    g.setLineWidth(std::max(1.0, side * 0.09));
    // Two arcs of 0.7 pi, half a turn apart: 0.15 to 0.85 pi and 1.15 to 1.85 pi, which leaves two
    // gaps of 0.3 pi.
    for (double start : {0.15, 1.15}) {
      g.beginPath();
      g.addArc(centre, radius, start * std::numbers::pi, (start + 0.7) * std::numbers::pi, false);
      g.strokePath();
    }
    return true;
  }
  if (name == "person.crop.circle.badge.exclamationmark") {
    // A head and shoulders in a ring, with a small warning dot at the lower right.
    const Rect ring = inset(box, 0.06);
    g.setStrokeColor(color);
    g.setLineWidth(std::max(1.0, side * 0.08));
    g.beginPath();
    g.addEllipse(ring);
    g.strokePath();
    const double r = ring.size.width;
    filledCircle(g, {{ring.origin.x + r * 0.36, ring.origin.y + r * 0.2}, {r * 0.28, r * 0.28}}, color);
    g.setFillColor(color);
    g.beginPath();
    // The shoulders are a half disc, its flat side made by closePath. Its top is at 0.86 - 0.3 =
    // 0.56 of the ring, just below the head, which ends at 0.48.
    g.addArc({ring.origin.x + r * 0.5, ring.origin.y + r * 0.86}, r * 0.3, std::numbers::pi, 2 * std::numbers::pi,
             false);
    g.closePath();
    g.fillPath();
    const Rect badge{{box.origin.x + side * 0.62, box.origin.y + side * 0.62}, {side * 0.38, side * 0.38}};
    filledCircle(g, badge, color);
    g.setFillColor(kCutOut);
    g.beginPath();
    // The bar of the exclamation mark, then its dot. Both are centred across the badge: 0.43 plus
    // half of 0.14 is 0.5.
    g.addRect({{badge.origin.x + badge.size.width * 0.43, badge.origin.y + badge.size.height * 0.18},
               {badge.size.width * 0.14, badge.size.height * 0.42}});
    g.addRect({{badge.origin.x + badge.size.width * 0.43, badge.origin.y + badge.size.height * 0.68},
               {badge.size.width * 0.14, badge.size.height * 0.14}});
    g.fillPath();
    return true;
  }
  return false;
}

}  // namespace

platform::ui::View tarnSettingsSymbol(const std::string& name, platform::ui::ViewFont font, GraphicsColor color,
                                      const std::string& colorToken) {
  platform::ui::View symbol = platform::ui::Symbol(name, font).foreground(color, colorToken);
  if (platform::ui::SymbolGlyphs::isKnown(name)) return symbol;
  // The canvas draws after this function has returned, so name and color are captured by value.
  // With hit testing off, the overlay does not take clicks meant for the symbol.
  return symbol.overlay(platform::ui::Canvas([name, color](GraphicsContext& g, Size size) {
                          drawStandIn(name, g, size, color);
                        }).allowsHitTesting(false));
}

}  // namespace tarn
