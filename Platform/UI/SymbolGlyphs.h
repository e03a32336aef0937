#pragma once
// Small vector glyphs of our own, keyed by the platform's symbol names, drawn in one colour into a square.
// An unknown name draws nothing (the node keeps its key).
#include <string_view>
#include <vector>

#include "Platform/Foundation/Rect.h"
#include "Platform/Graphics/GraphicsColor.h"

namespace platform {
class GraphicsContext;
}

namespace platform::ui::SymbolGlyphs {

bool isKnown(std::string_view name);
const std::vector<std::string_view>& knownNames();
// Whether the glyph points along the reading direction (and so is mirrored right to left).
bool isDirectional(std::string_view name);
// Returns whether the name is known (and so was drawn).
bool draw(std::string_view name, GraphicsContext& context, Rect box, GraphicsColor color);

}  // namespace platform::ui::SymbolGlyphs
