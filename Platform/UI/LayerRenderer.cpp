/*
 * Paints a layer tree by walking it depth first and nesting one coordinate space in another.
 * render() sets up the root's superlayer space, then draw() evaluates each layer at the same time
 * t, moves into its space, paints its gradient and recurses into its sublayers, which therefore
 * land on top. Each level saves the context and restores it, so transforms, clips and alpha reach
 * descendants but not siblings.
 */
#include "Platform/UI/LayerRenderer.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/UI/GradientLayer.h"
#include "Platform/UI/LayerEvaluator.h"

namespace platform::ui {

namespace {

GraphicsGradient gradientOf(const GradientLayer& layer, const std::vector<GraphicsColor>& colors) {
  GraphicsGradient gradient;
  const std::vector<double>& locations = layer.locations();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Three colours fall at 0, 0.5 and 1; a single colour sits at 0, which also avoids dividing by
    // zero.
    double location = colors.size() > 1 ? static_cast<double>(i) / static_cast<double>(colors.size() - 1) : 0;
    // Locations count only when there is one for each colour; otherwise the even spread stands.
    if (locations.size() == colors.size()) location = locations[i];
    gradient.stops.push_back({std::clamp(location, 0.0, 1.0), colors[i]});
  }
  // An axial gradient fills the whole layer with its end colours beyond its ends; a radial one stops at its rim.
  gradient.extendsBeforeStart = true;
  gradient.extendsAfterEnd = layer.type() == GradientLayer::Type::axial;
  return gradient;
}

void drawGradient(const GradientLayer& layer, const LayerEvaluator::Presented& presented, GraphicsContext& g) {
  if (presented.colors.empty()) return;
  const Rect& b = presented.bounds;
  // Written as a negated test so that NaN sizes are turned away too.
  if (!(b.width() > 0) || !(b.height() > 0)) return;
  const GraphicsGradient gradient = gradientOf(layer, presented.colors);
  const Point s = layer.startPoint(), e = layer.endPoint();
  g.saveState();
  g.beginPath();
  g.addRect(b);
  g.clipToPath();
  if (layer.type() == GradientLayer::Type::axial) {
    g.drawLinearGradient(gradient, {b.minX() + s.x * b.width(), b.minY() + s.y * b.height()},
                         {b.minX() + e.x * b.width(), b.minY() + e.y * b.height()});
  } else {
    // An ellipse centred on the start point whose radii reach the end point on each axis.
    const double rx = std::fabs(e.x - s.x) * b.width(), ry = std::fabs(e.y - s.y) * b.height();
    // A zero radius would give a scale that can't be inverted, so nothing is drawn.
    if (rx > 0 && ry > 0) {
      g.translate(b.minX() + s.x * b.width(), b.minY() + s.y * b.height());
      // The circle of radius 1 becomes the ellipse: bounds 200 by 100 with start (0.5, 0.5) and
      // end (1, 1) give radii 100 and 50.
      g.scale(rx, ry);
      g.drawRadialGradient(gradient, {0, 0}, 0, {0, 0}, 1);
    }
  }
  g.restoreState();
}

}  // namespace

void LayerRenderer::render(const Layer& root, GraphicsContext& context, double t) const {
  const LayerEvaluator::Presented presented = LayerEvaluator::presented(root, t);
  const double height = presented.bounds.height();
  context.saveState();
  // The root's superlayer space is the platform's, y up, over the root's frame.
  context.translate(0, height);
  // Together with the shift above, this maps y to height - y. For a frame at (10, 20) of 100 by
  // 50, the corner (10, 20) lands at (0, 50) and (10, 70) at (0, 0).
  context.scale(1, -1);
  const Rect frame(presented.position.x - presented.anchorPoint.x * presented.bounds.width(),
                   presented.position.y - presented.anchorPoint.y * presented.bounds.height(), presented.bounds.width(),
                   presented.bounds.height());
  context.translate(-frame.minX(), -frame.minY());
  draw(root, context, t);
  context.restoreState();
}

void LayerRenderer::draw(const Layer& layer, GraphicsContext& g, double t) const {
  const LayerEvaluator::Presented p = LayerEvaluator::presented(layer, t);
  // Skips the whole subtree, since sublayers can't be more visible than the group they belong to.
  if (!(p.opacity > 0)) return;
  g.saveState();
  // Into the layer's own space: its anchor sits at its position, scaled about the anchor.
  g.translate(p.position.x, p.position.y);
  g.scale(p.scaleX, p.scaleY);
  // Undoing the anchor offset after the scale keeps the anchor fixed: at position 50, width 100,
  // anchor 0.5 and scale 2, the layer spans -50 to 150.
  g.translate(-p.anchorPoint.x * p.bounds.width(), -p.anchorPoint.y * p.bounds.height());
  if (layer.isGeometryFlipped()) {
    g.translate(0, p.bounds.height());
    g.scale(1, -1);
  }
  // A bounds origin other than zero scrolls the content, sublayers included.
  g.translate(-p.bounds.minX(), -p.bounds.minY());
  const bool group = p.opacity < 1;
  if (group) {
    // Fading the finished group, not each piece, keeps overlapping sublayers from showing through
    // one another.
    g.setAlpha(p.opacity);
    g.beginTransparencyLayer();
  }
  if (layer.masksToBounds()) {
    g.beginPath();
    g.addRect(p.bounds);
    g.clipToPath();
  }
  if (const auto* gradient = dynamic_cast<const GradientLayer*>(&layer)) drawGradient(*gradient, p, g);
  for (const auto& sublayer : layer.sublayers()) draw(*sublayer, g, t);
  // The group was begun after saveState(), so it has to end before the state is restored.
  if (group) g.endTransparencyLayer();
  g.restoreState();
}

}  // namespace platform::ui
