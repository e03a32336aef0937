/*
 * Lays out the app emblem view without a window and checks the result at three depths: frame and
 * node fields, the identity of the shared bitmap, and the pixels drawn. Each test passes the
 * emblem's body through layOut and picks the image node out of the tree with imageNode. Sizes are
 * in points and bitmaps in pixels at scale 2, so a 24 point emblem has a 48 pixel bitmap. The
 * layout stays in a local variable while its image node is in use.
 */
#include "TarnKit/Design/Emblems/TarnAppEmblem.h"

#include <gtest/gtest.h>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "Platform/UI/ViewRenderer.h"
#include "TarnKit/Design/Emblems/TarnEmblemRenderer.h"

namespace tarn {
namespace {

using namespace platform::ui;
using platform::GraphicsColor;
using platform::Rect;
using platform::Size;

const LayoutNode* imageNode(const LayoutNode& root) {
  return ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::image; });
}

// Text is measured by a fixed measurer, so the result does not hang on installed fonts. The
// foreground goes in through the layout environment; a template image takes its tint from there.
LayoutNode layOut(const View& view, Size size, GraphicsColor foreground = GraphicsColor::rgb(1, 1, 1)) {
  FixedTextMeasurer measurer;
  return ViewLayout(measurer, {LayoutDirection::leftToRight, ViewFont::system(10), foreground}).layout(view, size);
}

TEST(TarnAppEmblem, ShowsTheScale2ImageFittedInASquareFrame) {
  struct Case {
    TarnAppIdentity app;
    double size;
    bool asTemplate;
    // The side of the bitmap in whole pixels, twice the size in points. A size of 10.25 gives
    // 20.5, which must come out as 21 and not be cut to 20.
    int pixels;
  };
  for (const Case& c : {Case{TarnAppIdentity::norvik, 24, true, 48}, Case{TarnAppIdentity::norvik, 24, false, 48},
                        Case{TarnAppIdentity::wyvel, 32, false, 64}, Case{TarnAppIdentity::ambrel, 10.25, true, 21}}) {
    const TarnAppEmblem emblem(c.app, c.size, c.asTemplate);
    // A larger offer does not stretch it; the image is centred in its frame.
    const LayoutNode laid = layOut(emblem.body(), {200, 100});
    EXPECT_EQ(laid.frame.size, (Size{c.size, c.size}));
    const LayoutNode* image = imageNode(laid);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->frame, Rect(0, 0, c.size, c.size));
    EXPECT_TRUE(image->node->resizable);
    EXPECT_EQ(image->node->contentMode, ViewNode::ContentMode::fit);
    EXPECT_EQ(image->node->isTemplate, c.asTemplate);
    ASSERT_NE(image->node->bitmap, nullptr);
    EXPECT_EQ(image->node->bitmap->width, static_cast<uint32_t>(c.pixels));
    // The very bitmap the renderer caches under the scale-2 key, shared and not copied.
    const auto cached = TarnEmblemRenderer::image(c.app, c.size, 2, c.asTemplate);
    ASSERT_FALSE(cached->isEmpty());
    // Comparing addresses, not contents, proves the sharing: an equal copy would fail here.
    EXPECT_EQ(image->node->bitmap.get(), &cached->representations.front()->pixels);
    // The key takes pixels where image() takes points and a scale, so 24 points at scale 2 is
    // looked up as 48.
    EXPECT_TRUE(TarnEmblemRenderer::isCached(TarnEmblemRenderer::cacheKey(c.app, c.pixels, c.asTemplate)));
  }
}

TEST(TarnAppEmblem, ATemplateIsTintedByTheForegroundAndTheOtherKeepsItsWhite) {
  const GraphicsColor orange = GraphicsColor::rgb(1, 0.5, 0);
  for (bool asTemplate : {true, false}) {
    const LayoutNode laid = layOut(TarnAppEmblem(TarnAppIdentity::norvik, 24, asTemplate).body(), {24, 24}, orange);
    platform::CairoGraphicsContext context(48, 48);
    // At scale 2 the 24 point frame fills the 48 pixel context exactly, so a position in the
    // source bitmap is the same position in the drawing.
    ViewRenderer(2).render(laid, context);
    const platform::GraphicsImage drawn = context.snapshot();
    // The most opaque pixel of the emblem's own bitmap, drawn one to one at scale 2.
    ASSERT_NE(imageNode(laid)->node->bitmap, nullptr);
    const platform::GraphicsImage& source = *imageNode(laid)->node->bitmap;
    uint32_t bestX = 0, bestY = 0;
    for (uint32_t y = 0; y < source.height; ++y)
      for (uint32_t x = 0; x < source.width; ++x)
        if (source.pixel(x, y)[3] > source.pixel(bestX, bestY)[3]) bestX = x, bestY = y;
    ASSERT_GT(source.pixel(bestX, bestY)[3], 200);
    const uint8_t* p = drawn.pixel(bestX, bestY);
    EXPECT_GT(p[3], 200);
    if (asTemplate) {
      EXPECT_GT(p[0], 200);
      // Half green is about 128 of 255; the tolerance of 20 leaves room for shading and rounding.
      EXPECT_NEAR(p[1], 128, 20);
      EXPECT_LT(p[2], 40);
    } else {
      // Red is not checked, since the orange foreground has full red too. Only green and blue tell
      // kept white from a tint.
      EXPECT_GT(p[1], 200);
      EXPECT_GT(p[2], 200);
    }
  }
}

TEST(TarnAppEmblem, AnEmblemThatCannotBeMadeShowsNothingInItsFrame) {
  const LayoutNode laid = layOut(TarnAppEmblem(TarnAppIdentity::norvik, 5000, false).body(), {6000, 6000});
  EXPECT_EQ(laid.frame.size, (Size{5000, 5000}));
  const LayoutNode* image = imageNode(laid);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->node->bitmap, nullptr);
  EXPECT_TRUE(image->node->symbolName.empty());
}

}  // namespace
}  // namespace tarn
