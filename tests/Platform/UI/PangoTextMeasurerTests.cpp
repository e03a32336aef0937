#include <string>

#include <gtest/gtest.h>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {
namespace {

// What the renderer finds when it sets a line in a context scaled by the factor.
Size drawnLine(const std::string& text, const ViewFont& font, double scale) {
  CairoGraphicsContext context(1, 1);
  context.scale(scale, scale);
  return context.measureText(text, font.graphicsFont());
}

TEST(PangoTextMeasurerTests, MeasuresLinesAsTheRendererSetsThemAtItsScale) {
  for (const double scale : {1.0, 2.0})
    for (const double size : {9.0, 10.0, 11.0, 12.0, 13.0, 16.0})
      for (const int weight : {400, 600}) {
        PangoTextMeasurer measurer(scale);
        const ViewFont font = ViewFont::system(size, weight);
        const std::string line = "Spotted a bug, görüntüsüyle";
        EXPECT_EQ(measurer.lineHeight(font), drawnLine("Hg", font, scale).height) << scale << " " << size;
        EXPECT_EQ(measurer.measureLine(line, font), drawnLine(line, font, scale)) << scale << " " << size;
      }
}

TEST(PangoTextMeasurerTests, AWrappedTextIsTallEnoughForItsDrawnLines) {
  PangoTextMeasurer measurer(2);
  const ViewFont font = ViewFont::system(10);
  const View text = Text("fikriniz mi var? E-postanız ve ekran görüntüsüyle bize yazın, lütfen.").font(font);
  const LayoutNode root = ViewLayout(measurer).layout(text.frame(140, 200, Alignment::topLeading()), {140, 200});
  const LayoutNode* laid = ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::text; });
  ASSERT_NE(laid, nullptr);
  ASSERT_GE(laid->lines.size(), 2u);
  // The renderer steps one drawn line height per line; the last must end inside the frame that clips it.
  EXPECT_GE(laid->frame.height(), static_cast<double>(laid->lines.size()) * drawnLine("Hg", font, 2).height);
}

}  // namespace
}  // namespace platform::ui
