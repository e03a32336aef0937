#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/HostedLayer.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {
namespace {

class RecordingHostView : public LayerHostView {
 public:
  void layout() override { ++layouts; }
  void viewDidMoveToWindow() override { windows.push_back(window()); }
  int layouts = 0;
  std::vector<std::optional<WindowId>> windows;
};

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

}  // namespace
}  // namespace platform::ui
