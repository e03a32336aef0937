/*
 * Checks how a ratio becomes a fill width and how the bar is laid out: a track across the full
 * width with a tinted fill starting at its left edge. The width is checked twice, once from the
 * bar's own calculation and once from the laid-out node, so the two cannot drift apart.
 */
#include "TarnKit/UI/TarnCompactProgressBar.h"

#include <limits>

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn {
namespace {

using namespace platform::ui;

constexpr auto kTint = platform::GraphicsColor::rgb(0.2, 0.9, 0.6);

TEST(TarnCompactProgressBarTests, TheFillFollowsTheClampedRatio) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Ratios are limited to 0 to 1, then any positive fill is at least 4 points wide. So 0.03 gives
  // 3, raised to 4, while 0.05 gives 5 and stays. NaN counts as empty, but infinity as full.
  const struct {
    double ratio;
    double fill;  // on a 100-point bar; 0 = no fill node
  } cases[] = {{0.001, 4}, {0.5, 50}, {1.0, 100}, {1.7, 100},
               {0, 0},     {-1, 0},   {nan, 0},   {std::numeric_limits<double>::infinity(), 100},
               {0.03, 4},  {0.05, 5}};
  FixedTextMeasurer measurer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    const TarnCompactProgressBar bar(c.ratio, kTint);
    EXPECT_EQ(bar.fillWidth(100), c.fill);
    const LayoutNode root = ViewLayout(measurer).layout(bar.body(), {100, 40});
    EXPECT_EQ(root.frame.size.width, 100);
    EXPECT_EQ(root.frame.size.height, 5);
    const LayoutNode* track = ViewQuery::findIdentifier(root, "progress.track");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->frame.size.width, 100);
    EXPECT_EQ(track->frame.size.height, 5);
    EXPECT_EQ(track->node->shape.kind, ShapeKind::capsule);
    EXPECT_EQ(track->node->shape.fill, TarnGlassTokens::surface2);
    const LayoutNode* fill = ViewQuery::findIdentifier(root, "progress.fill");
    // An empty bar has no fill node at all, so the 4-point minimum never makes zero look like
    // progress.
    if (c.fill == 0) {
      EXPECT_EQ(fill, nullptr);
    } else {
      ASSERT_NE(fill, nullptr);
      EXPECT_EQ(fill->frame.size.width, c.fill);
      EXPECT_EQ(fill->frame.origin.x, 0);
      EXPECT_EQ(fill->node->shape.fill, kTint);
    }
  }
}

TEST(TarnCompactProgressBarTests, TheBarTakesTheWidthItIsOffered) {
  FixedTextMeasurer measurer;
  const TarnCompactProgressBar bar(0.25, kTint);
  EXPECT_EQ(ViewLayout(measurer).sizeThatFits(bar.body(), {240.0, 100.0}), (platform::Size{240, 5}));
  // With no width offered the bar shrinks to 0 but keeps its height of 5.
  EXPECT_EQ(ViewLayout(measurer).sizeThatFits(bar.body(), {std::nullopt, std::nullopt}), (platform::Size{0, 5}));
  const LayoutNode root = ViewLayout(measurer).layout(VStack({bar.body()}, 0).frame(240, 20), {240, 20});
  // A quarter of the 240 points given by the frame is 60.
  EXPECT_EQ(ViewQuery::findIdentifier(root, "progress.fill")->frame.size.width, 60);
}

}  // namespace
}  // namespace tarn
