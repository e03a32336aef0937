#include "Platform/UI/SymbolGlyphs.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

#include "Platform/Graphics/GraphicsContext.h"

namespace platform::ui::SymbolGlyphs {

namespace {

using BlendMode = GraphicsContext::BlendMode;
using LineCap = GraphicsContext::LineCap;
using LineJoin = GraphicsContext::LineJoin;

// Each glyph draws in a 0...1 box, y down; the caller has set the fill and stroke colour and a line width.
using Glyph = std::function<void(GraphicsContext&)>;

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

void star(GraphicsContext& g, Point c, double r) {
  // A four-pointed sparkle: concave sides through the centre.
  g.moveTo({c.x, c.y - r});
  g.quadTo(c, {c.x + r, c.y});
  g.quadTo(c, {c.x, c.y + r});
  g.quadTo(c, {c.x - r, c.y});
  g.quadTo(c, {c.x, c.y - r});
  g.closePath();
}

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
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         stroke(g, {{0.28, 0.52}, {0.44, 0.68}, {0.74, 0.34}}, 0.11);
         g.restoreState();
       }},
      {"info.circle",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addEllipse(Rect(0.08, 0.08, 0.84, 0.84));
         g.setLineWidth(0.08);
         g.strokePath();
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
         stroke(g, {{0.16, 0.28}, {0.84, 0.28}}, 0.06);
         stroke(g, {{0.16, 0.72}, {0.84, 0.72}}, 0.06);
       }},
      {"bubble.left.and.exclamationmark.bubble.right",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addRoundedRect(Rect(0.02, 0.1, 0.58, 0.44), 0.16);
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
         stroke(g, {{0.68, 0.5}, {0.68, 0.64}}, 0.07);
         g.beginPath();
         g.addEllipse(Rect(0.645, 0.7, 0.07, 0.07));
         g.fillPath();
         g.restoreState();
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
      {"plus.circle",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addEllipse(Rect(0.08, 0.08, 0.84, 0.84));
         g.setLineWidth(0.08);
         g.strokePath();
         stroke(g, {{0.5, 0.3}, {0.5, 0.7}}, 0.09);
         stroke(g, {{0.3, 0.5}, {0.7, 0.5}}, 0.09);
       }},
      {"doc.on.clipboard",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addRoundedRect(Rect(0.16, 0.12, 0.68, 0.82), 0.1);
         g.setLineWidth(0.08);
         g.strokePath();
         g.beginPath();
         g.addRoundedRect(Rect(0.34, 0.04, 0.32, 0.16), 0.06);
         g.fillPath();
         stroke(g, {{0.32, 0.44}, {0.68, 0.44}}, 0.07);
         stroke(g, {{0.32, 0.6}, {0.68, 0.6}}, 0.07);
         stroke(g, {{0.32, 0.76}, {0.56, 0.76}}, 0.07);
       }},
      {"photo.on.rectangle.angled",
       [](GraphicsContext& g) {
         // A picture leaning behind a framed one.
         g.beginPath();
         g.moveTo({0.14, 0.2});
         g.lineTo({0.84, 0.06});
         g.lineTo({0.92, 0.5});
         g.setLineWidth(0.07);
         g.setLineJoin(LineJoin::round);
         g.strokePath();
         g.beginPath();
         g.addRoundedRect(Rect(0.06, 0.3, 0.74, 0.6), 0.08);
         g.fillPath();
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         g.beginPath();
         g.moveTo({0.14, 0.82});
         g.lineTo({0.34, 0.56});
         g.lineTo({0.48, 0.72});
         g.lineTo({0.58, 0.62});
         g.lineTo({0.72, 0.82});
         g.closePath();
         g.fillPath();
         g.beginPath();
         g.addEllipse(Rect(0.56, 0.38, 0.12, 0.12));
         g.fillPath();
         g.restoreState();
       }},
      {"safari",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addEllipse(Rect(0.06, 0.06, 0.88, 0.88));
         g.setLineWidth(0.07);
         g.strokePath();
         // The compass needle, from the lower left to the upper right.
         g.beginPath();
         g.moveTo({0.74, 0.26});
         g.lineTo({0.56, 0.56});
         g.lineTo({0.26, 0.74});
         g.lineTo({0.44, 0.44});
         g.closePath();
         g.fillPath();
       }},
      {"checkmark.seal.fill",
       [](GraphicsContext& g) {
         // A seal of twelve soft points.
         g.beginPath();
         constexpr int points = 24;
         for (int i = 0; i < points; ++i) {
           const double angle = 2 * std::numbers::pi * i / points;
           const double radius = i % 2 == 0 ? 0.48 : 0.4;
           const Point p{0.5 + radius * std::sin(angle), 0.5 - radius * std::cos(angle)};
           if (i == 0)
             g.moveTo(p);
           else
             g.lineTo(p);
         }
         g.closePath();
         g.fillPath();
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         stroke(g, {{0.3, 0.52}, {0.45, 0.66}, {0.72, 0.36}}, 0.1);
         g.restoreState();
       }},
      {"ladybug.fill",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addEllipse(Rect(0.36, 0.04, 0.28, 0.24));
         g.fillPath();
         g.beginPath();
         g.addEllipse(Rect(0.14, 0.18, 0.72, 0.78));
         g.fillPath();
         g.saveState();
         g.setBlendMode(BlendMode::destinationOut);
         stroke(g, {{0.5, 0.24}, {0.5, 0.92}}, 0.06);
         for (const Rect spot : {Rect(0.28, 0.4, 0.12, 0.12), Rect(0.6, 0.4, 0.12, 0.12), Rect(0.3, 0.66, 0.1, 0.1),
                                 Rect(0.6, 0.66, 0.1, 0.1)}) {
           g.beginPath();
           g.addEllipse(spot);
           g.fillPath();
         }
         g.restoreState();
       }},
      {"lightbulb.fill",
       [](GraphicsContext& g) {
         g.beginPath();
         g.moveTo({0.36, 0.7});
         g.curveTo({0.36, 0.56}, {0.18, 0.5}, {0.18, 0.34});
         g.curveTo({0.18, 0.16}, {0.32, 0.04}, {0.5, 0.04});
         g.curveTo({0.68, 0.04}, {0.82, 0.16}, {0.82, 0.34});
         g.curveTo({0.82, 0.5}, {0.64, 0.56}, {0.64, 0.7});
         g.closePath();
         g.fillPath();
         stroke(g, {{0.38, 0.8}, {0.62, 0.8}}, 0.07);
         stroke(g, {{0.42, 0.92}, {0.58, 0.92}}, 0.07);
       }},
      {"bubble.left.and.bubble.right.fill",
       [](GraphicsContext& g) {
         g.beginPath();
         g.addRoundedRect(Rect(0.02, 0.1, 0.58, 0.44), 0.16);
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
       }},
  };
  return table;
}

}  // namespace

bool isKnown(std::string_view name) { return glyphs().find(name) != glyphs().end(); }

const std::vector<std::string_view>& knownNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> result;
    for (const auto& entry : glyphs()) result.push_back(entry.first);
    return result;
  }();
  return names;
}

bool isDirectional(std::string_view name) {
  return name == "chevron.right" || name == "chevron.left" || name == "chevron.forward" ||
         name == "chevron.backward" || name == "arrow.right" || name == "arrow.left";
}

bool draw(std::string_view name, GraphicsContext& context, Rect box, GraphicsColor color) {
  const auto found = glyphs().find(name);
  if (found == glyphs().end()) return false;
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
