/*
 * Lays out a settings symbol in a fixed 18 by 18 box and inspects the resulting node tree, for
 * glyph names the symbol table knows and names it lacks. Either way the node must be findable
 * under the requested name and keep its color token.
 */
#include "TarnKit/UI/TarnSettingsSymbol.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/SymbolGlyphs.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace tarn {
namespace {

using namespace platform::ui;

TEST(TarnSettingsSymbolTests, KnownGlyphsStayPlainAndMissingOnesGetAStandInUnderTheSameKey) {
  FixedTextMeasurer measurer;
  const auto color = platform::GraphicsColor::rgb(1, 0.5, 0);
  for (const std::string name :
       {"exclamationmark.triangle.fill", "xmark.circle.fill", "checkmark.seal.fill", "sparkles.rectangle.stack.fill",
        "arrow.triangle.2.circlepath.circle.fill", "person.crop.circle.badge.exclamationmark"}) {
    SCOPED_TRACE(name);
    const View view = tarnSettingsSymbol(name, ViewFont::system(18), color, "warning");
    const LayoutNode root = ViewLayout(measurer).layout(view, {18, 18});
    const LayoutNode* symbol = ViewQuery::findSymbol(root, name);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->node->colorToken, "warning");
    const bool hasCanvas =
        ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::canvas; }) != nullptr;
    EXPECT_EQ(hasCanvas, !SymbolGlyphs::isKnown(name));
  }
}

}  // namespace
}  // namespace tarn
