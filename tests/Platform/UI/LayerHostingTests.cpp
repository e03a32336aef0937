/*
 * Checks how a view that owns a layer tree takes part in layout, hit testing and drawing. Each
 * test wraps a LayerHostView in HostedLayer, lays it out with a fixed text measurer, and passes
 * the resulting LayoutNode to the query, interaction or rendering code. Small subclasses record
 * callbacks, decline clicks or supply a layer with visible content.
 */
#include <gtest/gtest.h>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/GradientLayer.h"
#include "Platform/UI/HostedLayer.h"
#include "Platform/UI/LayerClock.h"
#include "Platform/UI/LayerTransaction.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "Platform/UI/ViewRenderer.h"

namespace platform::ui {
namespace {

class RecordingHostView : public LayerHostView {
 public:
  void layout() override { ++layouts; }
  // Reads window() inside the callback, so the list shows the state the view sees at that moment,
  // including nullopt when it leaves a window.
  void viewDidMoveToWindow() override { windows.push_back(window()); }
  int layouts = 0;
  std::vector<std::optional<WindowId>> windows;
};

// A null result tells the hit test that nothing in this view takes the point, so the search goes
// on to what lies behind.
class ClickThroughView : public LayerHostView {
 public:
  LayerHostView* hitTest(Point) override { return nullptr; }
};

TEST(LayerHostingTests, TheHostedViewTakesItsLaidOutSizeAndItsLayerFollows) {
  auto view = std::make_shared<RecordingHostView>();
  view->setWantsLayer(true);
  ASSERT_NE(view->layer(), nullptr);
  FixedTextMeasurer measurer;
  const LayoutNode root = ViewLayout(measurer).layout(HostedLayer(view).padding(10), {200, 100});
  // Padding of 10 on every side takes 20 off each dimension of the 200 by 100 proposal.
  EXPECT_EQ(view->frameSize(), (Size{180, 80}));
  EXPECT_EQ(view->layouts, 1);
  EXPECT_EQ(view->layer()->bounds(), Rect(0, 0, 180, 80));
  EXPECT_TRUE(view->layer()->animationKeys().empty());  // resized at once
  EXPECT_NE(ViewQuery::dump(root).find("hostedLayer"), std::string::npos);
  view->moveToWindow(7);
  view->moveToWindow(std::nullopt);
  EXPECT_EQ(view->windows, (std::vector<std::optional<WindowId>>{7, std::nullopt}));
}

TEST(LayerHostingTests, HitTestingAsksTheHostedView) {
  FixedTextMeasurer measurer;
  bool tapped = false;
  auto behind = Shape({ShapeKind::rectangle, 0, true, GraphicsColor::rgb(1, 1, 1), std::nullopt, 1}).onTap([&] {
    tapped = true;
  });
  auto opaque = std::make_shared<LayerHostView>();
  // ZStack lists its children from back to front, so the hosted view covers the shape and is asked
  // first.
  const LayoutNode covered = ViewLayout(measurer).layout(ZStack({behind, HostedLayer(opaque)}), {50, 50});
  // The hosted view takes the click: it reaches nothing behind.
  EXPECT_EQ(ViewInteraction(covered).hitTest({25, 25})->node->hostedView, opaque);
  ViewInteraction(covered).tap({25, 25});
  EXPECT_FALSE(tapped);

  auto through = std::make_shared<ClickThroughView>();
  const LayoutNode open = ViewLayout(measurer).layout(ZStack({behind, HostedLayer(through)}), {50, 50});
  EXPECT_TRUE(ViewInteraction(open).tap({25, 25}));
  EXPECT_TRUE(tapped);
}

// A flipped backing layer with a red band over its top quarter.
class BandView : public LayerHostView {
 protected:
  // Fills in band, which is null until this has run. setFrameSize dereferences it, so the backing
  // layer must exist before the view is given a size; the test calls setWantsLayer before layout.
  // Flipped geometry puts y = 0 at the top, and two equal colours make the gradient a solid fill.
  std::shared_ptr<Layer> makeBackingLayer() override {
    auto root = std::make_shared<Layer>();
    root->setGeometryFlipped(true);
    band = std::make_shared<GradientLayer>();
    withActionsDisabled([&] { band->setColors({GraphicsColor::rgb(1, 0, 0), GraphicsColor::rgb(1, 0, 0)}); });
    root->addSublayer(band);
    return root;
  }

 public:
  void setFrameSize(Size size) override {
    // The base class still has to record the size and resize the backing layer; only the band is
    // placed here.
    LayerHostView::setFrameSize(size);
    withActionsDisabled([&] { band->setFrame(Rect(0, 0, size.width, size.height / 4)); });
  }
  std::shared_ptr<GradientLayer> band;
};

TEST(LayerHostingTests, TheHostedLayerTreeIsDrawnWhereTheNodeIsLaidOut) {
  const LayerClock::Override clock([] { return 5.0; });
  auto view = std::make_shared<BandView>();
  view->setWantsLayer(true);
  FixedTextMeasurer measurer;
  const LayoutNode root = ViewLayout(measurer).layout(HostedLayer(view).padding(10), {60, 60});
  CairoGraphicsContext context(60, 60);
  ViewRenderer(1).render(root, context);
  const GraphicsImage image = context.snapshot();
  // Pixels are four bytes each in rows of 60, and offset 3 is alpha.
  auto alpha = [&](int x, int y) { return image.rgba[(static_cast<std::size_t>(y) * 60 + x) * 4 + 3]; };
  // The view is 40 high after padding, so the band is 10 high and covers rows 10 to 19. Row 12
  // lies inside it, row 5 in the padding, and row 30 in the part of the view where nothing is
  // drawn.
  EXPECT_EQ(alpha(30, 12), 255);  // inside the band, below the padding
  EXPECT_EQ(alpha(30, 5), 0);     // the padding
  EXPECT_EQ(alpha(30, 30), 0);    // below the band
}

}  // namespace
}  // namespace platform::ui
