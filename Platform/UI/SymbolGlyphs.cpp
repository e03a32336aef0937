#include "Platform/UI/SymbolGlyphs.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/UI/SymbolGlyphKit.h"

namespace platform::ui::SymbolGlyphs {

namespace {

const GlyphTable& glyphs() {
  static const GlyphTable table = [] {
    GlyphTable made;
    addMarkGlyphs(made);
    addArrowGlyphs(made);
    addObjectGlyphs(made);
    addDeviceGlyphs(made);
    addMediaGlyphs(made);
    return made;
  }();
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
  return name == "chevron.right" || name == "chevron.left" || name == "chevron.forward" || name == "chevron.backward" ||
         name == "arrow.right" || name == "arrow.left" || name == "iphone.and.arrow.forward";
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
