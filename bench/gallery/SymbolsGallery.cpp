// The "symbols" sheet: every symbol glyph the views draw, by name, large and at text size, left to right and
// right to left (where the directional ones mirror).
#include <string>
#include <vector>

#include "Platform/UI/SymbolGlyphs.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "bench/gallery/GallerySheet.h"

namespace gallery {
namespace {

using namespace platform::ui;
namespace tokens = tarn::TarnGlassTokens;

View glyph(const std::string& name, LayoutDirection direction) {
  return VStack({HStack({Symbol(name, ViewFont::system(40)).foreground(tokens::textPrimary),
                         Symbol(name, ViewFont::system(13)).foreground(tokens::accentCyan),
                         Symbol(name, ViewFont::system(10)).foreground(tokens::danger)},
                        10, VerticalAlignment::bottom),
                 Spacer()},
                4, HorizontalAlignment::leading)
      .padding(8)
      .background(RoundedRectangle(10, tokens::surface1, tokens::borderSubtle))
      .layoutDirection(direction);
}

const GallerySheetRegistration registration("symbols", [](const std::string& folder) {
  std::vector<GalleryCell> cells;
  for (const std::string_view name : SymbolGlyphs::knownNames()) {
    cells.push_back({std::string(name), glyph(std::string(name), LayoutDirection::leftToRight)});
    if (SymbolGlyphs::isDirectional(name))
      cells.push_back({std::string(name) + " (rtl)", glyph(std::string(name), LayoutDirection::rightToLeft)});
  }
  return writeViewSheet(folder + "/symbols.png", cells, {150, 70}, 6);
});

}  // namespace
}  // namespace gallery
