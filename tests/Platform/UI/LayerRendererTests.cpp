/*
 * Renders small layer trees into an in-memory Cairo context and checks single pixels of the
 * snapshot. The helpers build a root as large as the canvas and one-colour sublayers, with
 * implicit animations disabled, so that the picture follows from the values set and the time given
 * to the render. The pixels read lie well inside or well outside the expected shapes, which keeps
 * edge smoothing out of most checks. The last test also renders into a recording context to see
 * that saved states and layers are balanced.
 */
#include <gtest/gtest.h>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "Platform/UI/GradientLayer.h"
#include "Platform/UI/LayerRenderer.h"
#include "Platform/UI/LayerTransaction.h"

namespace platform::ui {
namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel at(const GraphicsImage& image, int x, int y) {
  // Rows are packed without padding, four bytes a pixel: (10, 1) in a 20-wide image starts at byte
  // (1 * 20 + 10) * 4 = 120. The coordinates are not checked, so they must lie inside the image.
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

std::shared_ptr<Layer> root(Size size, bool flipped) {
  auto layer = std::make_shared<Layer>();
  withActionsDisabled([&] {
    // With the anchor in the corner instead of the middle, the bounds extend right from the
    // position, so the root covers the canvas without being moved.
    layer->setAnchorPoint({0, 0});
    layer->setBounds(Rect(0, 0, size.width, size.height));
    layer->setGeometryFlipped(flipped);
  });
  return layer;
}

std::shared_ptr<GradientLayer> solid(Rect frame, GraphicsColor color) {
  auto layer = std::make_shared<GradientLayer>();
  withActionsDisabled([&] {
    layer->setFrame(frame);
    // Two equal stops turn the gradient into a flat fill.
    layer->setColors({color, color});
  });
  return layer;
}

GraphicsImage render(const Layer& layer, int width, int height, double t = 0) {
  // Each call gets a fresh context, so renders of one tree at different times do not paint over
  // each other.
  CairoGraphicsContext context(width, height);
  LayerRenderer().render(layer, context, t);
  return context.snapshot();
}

TEST(LayerRendererTests, FlippedGeometryLaysSublayersOutDownward) {
  const GraphicsColor red = GraphicsColor::rgb(1, 0, 0);
  auto flipped = root({20, 10}, true);
  flipped->addSublayer(solid(Rect(0, 0, 20, 4), red));
  const GraphicsImage down = render(*flipped, 20, 10);
  EXPECT_EQ(at(down, 10, 1).r, 255);
  EXPECT_EQ(at(down, 10, 8).a, 0);

  // The platform's own geometry runs upward: the same frame is at the bottom.
  auto upward = root({20, 10}, false);
  upward->addSublayer(solid(Rect(0, 0, 20, 4), red));
  const GraphicsImage up = render(*upward, 20, 10);
  // Heights 0 to 4 counted from the bottom of a 10-high canvas are image rows 6 to 9, so row 1 is
  // empty and row 8 is red.
  EXPECT_EQ(at(up, 10, 1).a, 0);
  EXPECT_EQ(at(up, 10, 8).r, 255);
}

TEST(LayerRendererTests, OpacityScaleAndMaskingApply) {
  auto tree = root({40, 40}, true);
  auto faded = solid(Rect(0, 0, 10, 10), GraphicsColor::rgb(0, 0, 1));
  // This change is made outside solid(), so it needs its own guard; otherwise an implicit
  // animation would be added and its presented opacity drawn.
  withActionsDisabled([&] { faded->setOpacity(0.5); });
  tree->addSublayer(faded);
  // Scaled by 2 about its centre (30, 30): covers 20...40.
  auto grown = solid(Rect(25, 25, 10, 10), GraphicsColor::rgb(0, 1, 0));
  grown->setScale(2, 2);
  tree->addSublayer(grown);
  const GraphicsImage image = render(*tree, 40, 40);
  // Half of 255 is 127.5; the tolerance covers rounding.
  EXPECT_NEAR(at(image, 5, 5).a, 128, 2);
  // Unscaled, the green layer would start at 25, so only the scaling can colour this pixel. The
  // pixel at 15 lies in the gap between the two layers.
  EXPECT_EQ(at(image, 21, 21).g, 255);
  EXPECT_EQ(at(image, 15, 15).a, 0);

  // A masking layer clips its sublayers to its bounds.
  auto clip = root({40, 40}, true);
  auto box = std::make_shared<Layer>();
  withActionsDisabled([&] { box->setFrame(Rect(0, 0, 10, 10)); });
  box->setMasksToBounds(true);
  box->addSublayer(solid(Rect(0, 0, 30, 30), GraphicsColor::rgb(1, 1, 1)));
  clip->addSublayer(box);
  const GraphicsImage clipped = render(*clip, 40, 40);
  EXPECT_EQ(at(clipped, 5, 5).a, 255);
  // This point is inside the 30-wide sublayer but outside the 10-wide box, so only the clipping
  // can leave it empty.
  EXPECT_EQ(at(clipped, 20, 20).a, 0);
}

TEST(LayerRendererTests, RadialGradientsFillTheInscribedEllipse) {
  auto tree = root({40, 20}, true);
  auto glow = std::make_shared<GradientLayer>();
  withActionsDisabled([&] {
    glow->setFrame(Rect(0, 0, 40, 20));
    glow->setType(GradientLayer::Type::radial);
    // Points are in units of the layer's size. From the centre to the corner gives radii of half
    // the width and half the height, here 20 and 10.
    glow->setStartPoint({0.5, 0.5});
    glow->setEndPoint({1, 1});
    glow->setColors({GraphicsColor::rgb(1, 1, 1, 1), GraphicsColor::rgb(1, 1, 1, 0)});
  });
  tree->addSublayer(glow);
  const GraphicsImage image = render(*tree, 40, 20);
  EXPECT_GT(at(image, 20, 10).a, 240);
  EXPECT_EQ(at(image, 1, 1).a, 0);      // outside the ellipse
  EXPECT_LT(at(image, 39, 10).a, 16);   // fading out at the rim
  EXPECT_GT(at(image, 30, 10).a, 100);  // halfway along the long radius
}

TEST(LayerRendererTests, DrawsThePresentedValuesAtTheTime) {
  auto tree = root({40, 10}, true);
  auto box = solid(Rect(0, 0, 10, 10), GraphicsColor::rgb(1, 0, 0));
  KeyframeAnimation move("position");
  // The position is the box's centre: at 5 the 10-wide box covers 0 to 10, at 35 it covers 30 to
  // 40.
  move.values = {Point{5, 5}, Point{35, 5}};
  move.duration = 10;
  move.beginTime = 100;
  box->addAnimation(move, "move");
  tree->addSublayer(box);
  EXPECT_EQ(at(render(*tree, 40, 10, 100), 5, 5).a, 255);
  // The animation runs from 100 to 110, so this is just short of its end and the box has all but
  // reached its last position.
  const GraphicsImage later = render(*tree, 40, 10, 109.999);
  EXPECT_EQ(at(later, 5, 5).a, 0);
  EXPECT_EQ(at(later, 35, 5).a, 255);

  RecordingGraphicsContext recording({40, 10});
  LayerRenderer().render(*tree, recording, 100);
  // Every state saved and every layer begun during the render must have been ended again.
  EXPECT_EQ(recording.stateDepth(), 0u);
  EXPECT_EQ(recording.layerDepth(), 0u);
}

}  // namespace
}  // namespace platform::ui
