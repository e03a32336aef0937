/*
 * Walks a laid-out tree and paints it in points; the context's transform carries the pixel scale.
 * render sets that transform and enters draw, which groups a disabled subtree into one dimmed
 * layer and hands the node to drawNode. drawNode paints by kind and comes back through draw for
 * the children, so a node's own marks lie under them. For a shadow, drawShadow first paints the
 * children into an offscreen mask, blurs its alpha and places the tinted result. The dimming_ flag
 * is shared by the whole recursion even though the methods are const, so one renderer must not
 * draw on two threads at once.
 */
#include "Platform/UI/ViewRenderer.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ShapePath.h"
#include "Platform/UI/SymbolGlyphs.h"
#include "Platform/UI/ViewLayout.h"

namespace platform::ui {

namespace {

// Three box blurs approximate a Gaussian of that radius on one channel.
void blurAlpha(std::vector<double>& alpha, int width, int height, int radius) {
  // A radius of 0 would average each sample with itself, so the passes are skipped. Width and
  // height must be at least 1 for the clamps below.
  if (radius <= 0) return;
  // The horizontal pass writes here and the vertical pass writes back, so neither averages values
  // it has already replaced.
  std::vector<double> scratch(alpha.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double sum = 0;
        // Clamping repeats the edge sample beyond the border, which keeps the divisor at 2 *
        // radius + 1: with radius 2 at x = 0 the columns read are 0, 0, 0, 1, 2 and the sum is
        // divided by 5.
        for (int k = -radius; k <= radius; ++k) sum += alpha[y * width + std::clamp(x + k, 0, width - 1)];
        scratch[y * width + x] = sum / (2 * radius + 1);
      }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += scratch[std::clamp(y + k, 0, height - 1) * width + x];
        alpha[y * width + x] = sum / (2 * radius + 1);
      }
  }
}

}  // namespace

void ViewRenderer::render(const LayoutNode& root, GraphicsContext& context) const {
  context.saveState();
  context.scale(scale_, scale_);
  draw(root, context);
  context.restoreState();
}

std::vector<uint8_t> ViewRenderer::renderPNG(const View& view, Size size, GraphicsColor background) const {
  PangoTextMeasurer measurer(scale_);
  const LayoutNode root = ViewLayout(measurer).layout(view, size);
  // Rounding up keeps a partial last pixel: a width of 100.3 at scale 2 is 200.6 and gives 201
  // pixels. The lower bound of 1 covers an empty size.
  CairoGraphicsContext context(std::max(1, static_cast<int>(std::ceil(size.width * scale_))),
                               std::max(1, static_cast<int>(std::ceil(size.height * scale_))));
  context.fillAll(background);
  render(root, context);
  return context.pngBytes();
}

void ViewRenderer::drawShadow(const LayoutNode& node, GraphicsContext& context) const {
  const ShadowSpec& shadow = node.node->shadow;
  // The mask must reach further than the blur spreads, or the shadow would end in a hard edge.
  const double pad = shadow.radius * 2 + 1;
  const Rect area(node.frame.minX() - pad, node.frame.minY() - pad, node.frame.width() + 2 * pad,
                  node.frame.height() + 2 * pad);
  const int width = std::max(1, static_cast<int>(std::ceil(area.width() * scale_)));
  const int height = std::max(1, static_cast<int>(std::ceil(area.height() * scale_)));
  // The product is taken as a double because two large ints could overflow; 4000 by 4000 pixels is
  // the largest square that still passes.
  if (static_cast<double>(width) * height > 16e6) return;  // no shadow for absurd sizes
  CairoGraphicsContext mask(width, height);
  mask.scale(scale_, scale_);
  // With the scale set first, this moves in points: the corner of the padded area lands on mask
  // pixel (0, 0) and the children keep their laid-out coordinates.
  mask.translate(-area.minX(), -area.minY());
  // Inside a disabled subtree dimming_ is already set, so the mask is not dimmed here; the outer
  // layer dims the finished shadow with the rest.
  for (const LayoutNode& child : node.children) draw(child, mask);
  const GraphicsImage drawn = mask.snapshot();
  std::vector<double> alpha(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) alpha[y * width + x] = drawn.pixel(x, y)[3] / 255.0;
  // Half the radius, in pixels, because the reaches of the three passes add up. Radius 8 at scale
  // 2 gives boxes of 8 pixels, 24 in all, which is 12 points and stays within the pad of 17.
  blurAlpha(alpha, width, height, static_cast<int>(std::lround(shadow.radius * scale_ / 2)));
  GraphicsImage tinted = GraphicsImage::filled(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = tinted.pixel(x, y);
      p[0] = static_cast<uint8_t>(std::lround(shadow.color.red * 255));
      p[1] = static_cast<uint8_t>(std::lround(shadow.color.green * 255));
      p[2] = static_cast<uint8_t>(std::lround(shadow.color.blue * 255));
      // Every pixel has the same colour and only the alpha carries the shape. The clamp keeps the
      // value within a byte.
      p[3] = static_cast<uint8_t>(std::lround(std::clamp(alpha[y * width + x] * shadow.color.alpha, 0.0, 1.0) * 255));
    }
  // The offset enters only here, so the mask and its blur do not depend on it.
  context.drawImage(tinted, Rect(area.minX() + shadow.x, area.minY() + shadow.y, area.width(), area.height()));
}

void ViewRenderer::draw(const LayoutNode& laid, GraphicsContext& g) const {
  // The flag has to be up before drawNode runs, because the descendants return through this method
  // and test it.
  if (!laid.node->enabled && !dimming_) {
    // A disabled subtree is drawn dimmed as one layer, button styles and all; nested disabled nodes are not
    // dimmed twice.
    dimming_ = true;
    g.saveState();
    g.setAlpha(disabledOpacity);
    g.beginTransparencyLayer();
    drawNode(laid, g);
    g.endTransparencyLayer();
    g.restoreState();
    dimming_ = false;
    return;
  }
  drawNode(laid, g);
}

void ViewRenderer::drawNode(const LayoutNode& laid, GraphicsContext& g) const {
  const ViewNode& node = *laid.node;
  const Rect& frame = laid.frame;
  // A case that ends in break goes on to the loop at the bottom, which draws the children. A case
  // that draws them itself must return, or they would be painted twice.
  switch (node.kind) {
    case ViewKind::text: {
      if (node.text.empty() || frame.width() <= 0) break;
      g.saveState();
      g.beginPath();
      g.addRect(frame);
      g.clipToPath();
      // The layout has wrapped the text and shrunk its font; lines are centred as a block and aligned to the
      // leading edge, which is the right one right to left.
      const GraphicsFont font = laid.font.graphicsFont();
      const std::vector<std::string> lines = laid.lines.empty() ? std::vector<std::string>{node.text} : laid.lines;
      // One sample sets the same line pitch for all lines, whatever letters they hold.
      const double lineHeight = g.measureText("Hg", font).height;
      const double block = lineHeight * static_cast<double>(lines.size());
      // Three lines of 16 in a frame 60 high make a block of 48 and start 6 below the top. A block
      // taller than the frame starts at the top and the clip cuts its end.
      double y = frame.minY() + std::max(0.0, (frame.height() - block) / 2);
      for (const std::string& line : lines) {
        // An empty line paints nothing but still moves y on, so blank lines keep their height.
        if (!line.empty()) {
          const double width = g.measureText(line, font).width;
          const double x = laid.direction == LayoutDirection::leftToRight ? frame.minX() : frame.maxX() - width;
          g.drawText(line, font, laid.foreground, {x, y});
        }
        y += lineHeight;
      }
      g.restoreState();
      break;
    }
    case ViewKind::image:
      if (node.bitmap) {
        if (!node.isTemplate) {
          g.drawImage(*node.bitmap, frame);
        } else if (node.bitmap->isConsistent()) {
          // A template picture keeps only its alpha, painted in the foreground colour.
          GraphicsImage tinted = *node.bitmap;
          for (uint32_t y = 0; y < tinted.height; ++y)
            for (uint32_t x = 0; x < tinted.width; ++x) {
              uint8_t* p = tinted.pixel(x, y);
              p[0] = static_cast<uint8_t>(std::lround(laid.foreground.red * 255));
              p[1] = static_cast<uint8_t>(std::lround(laid.foreground.green * 255));
              p[2] = static_cast<uint8_t>(std::lround(laid.foreground.blue * 255));
              // The picture's alpha is multiplied by the foreground's: 128 at a foreground alpha
              // of 0.5 becomes 64.
              p[3] = static_cast<uint8_t>(std::lround(p[3] * std::clamp(laid.foreground.alpha, 0.0, 1.0)));
            }
          g.drawImage(tinted, frame);
        }
      } else {
        if (laid.direction == LayoutDirection::rightToLeft && SymbolGlyphs::isDirectional(node.symbolName)) {
          // Chevrons and arrows point along the reading direction, so right to left mirrors them.
          g.saveState();
          // Together with the negative scale this maps x to minX + maxX - x, so the frame falls
          // onto itself: in a frame from 10 to 30, x = 12 lands on 28.
          g.translate(frame.minX() + frame.maxX(), 0);
          g.scale(-1, 1);
          SymbolGlyphs::draw(node.symbolName, g, frame, laid.foreground);
          g.restoreState();
        } else {
          SymbolGlyphs::draw(node.symbolName, g, frame, laid.foreground);
        }
      }
      break;
    case ViewKind::shape: {
      const ShapeStyle& shape = node.shape;
      if (shape.fill) {
        g.beginPath();
        ShapePath::add(g, shape, frame);
        g.setFillColor(*shape.fill);
        g.fillPath();
      }
      if (shape.stroke && shape.lineWidth > 0) {
        // Inside the border: the stroke's outer edge is the shape's edge.
        ShapeStyle inner = shape;
        // A stroke is centred on its path, so the path moves in by half the line width and its
        // corners shrink with it: radius 8 with a line of 2 gives a path of radius 7, whose outer
        // edge is back at 8. The bound at 0 serves borders thicker than the corner allows.
        inner.cornerRadius = std::max(0.0, shape.cornerRadius - shape.lineWidth / 2);
        g.beginPath();
        ShapePath::add(g, inner, ShapePath::inset(frame, shape.lineWidth / 2));
        g.setStrokeColor(*shape.stroke);
        g.setLineWidth(shape.lineWidth);
        g.strokePath();
      }
      break;
    }
    case ViewKind::canvas:
      if (node.draw) {
        g.saveState();
        g.beginPath();
        g.addRect(frame);
        g.clipToPath();
        // The clip is set before this move because the frame is in the parent's coordinates. The
        // callback then draws from (0, 0) to the frame's size, and restoring undoes both.
        g.translate(frame.minX(), frame.minY());
        node.draw(g, frame.size);
        g.restoreState();
      }
      break;
    case ViewKind::scroll:
      g.saveState();
      g.beginPath();
      g.addRect(frame);
      g.clipToPath();
      for (const LayoutNode& child : laid.children) draw(child, g);
      g.restoreState();
      return;
    case ViewKind::progress: {
      // Only a node without a progress value, in a frame at least as tall as it is wide, becomes a
      // spinner; a wider one gets the bar below.
      if (!node.progress && frame.height() >= frame.width() && frame.width() > 0) {
        // A spinner, as a snapshot: eight spokes fading round the circle.
        const double radius = frame.width() / 2;
        const double stroke = std::max(1.0, radius * 0.28);
        constexpr double pi = 3.14159265358979323846;
        g.setLineWidth(stroke);
        g.setLineCap(GraphicsContext::LineCap::round);
        for (int spoke = 0; spoke < 8; ++spoke) {
          // Spoke 0 points straight up, and as y grows downwards the others follow clockwise in
          // steps of 45 degrees.
          const double c = std::cos(-pi / 2 + spoke * pi / 4);
          const double s = std::sin(-pi / 2 + spoke * pi / 4);
          g.beginPath();
          g.moveTo({frame.midX() + c * radius * 0.45, frame.midY() + s * radius * 0.45});
          // The outer end stops half a stroke short, so that the round cap touches the circle and
          // does not cross it.
          g.lineTo({frame.midX() + c * (radius - stroke / 2), frame.midY() + s * (radius - stroke / 2)});
          // The alpha falls by a tenth per spoke, from the full foreground alpha at the first to
          // 0.3 of it at the last.
          g.setStrokeColor(laid.foreground.withAlpha(laid.foreground.alpha * (1.0 - spoke * 0.1)));
          g.strokePath();
        }
        break;
      }
      const ShapeStyle track{ShapeKind::capsule, 0, true, GraphicsColor::rgb(1, 1, 1, 0.1), std::nullopt, 1};
      g.beginPath();
      ShapePath::add(g, track, frame);
      g.setFillColor(*track.fill);
      g.fillPath();
      // Indeterminate: a still segment in the middle, as a snapshot of the moving one.
      const double fraction = std::clamp(node.progress.value_or(0.3), 0.0, 1.0);
      // A width of 0.3 starting at 0.35 leaves 0.35 on the other side: on a bar 200 wide the
      // segment runs from 70 to 130. A known value starts at the leading edge, the right one in
      // right-to-left layout.
      const double start = node.progress ? 0 : 0.35;
      double width = frame.width() * fraction;
      double x = laid.direction == LayoutDirection::leftToRight ? frame.minX() + frame.width() * start
                                                                : frame.maxX() - frame.width() * start - width;
      if (width > 0) {
        g.beginPath();
        ShapePath::add(g, track, Rect(x, frame.minY(), width, frame.height()));
        g.setFillColor(laid.foreground);
        g.fillPath();
      }
      break;
    }
    case ViewKind::textField: {
      const ShapeStyle box{ShapeKind::roundedRectangle, 8, true, GraphicsColor::rgb(1, 1, 1, 0.06),
                           GraphicsColor::rgb(1, 1, 1, 0.14), 1};
      if (!node.plainField) {
        g.beginPath();
        ShapePath::add(g, box, frame);
        g.setFillColor(*box.fill);
        g.fillPath();
        g.beginPath();
        // Half of the one-point line lies on each side of the path, so this inset keeps the border
        // within the frame.
        ShapePath::add(g, box, ShapePath::inset(frame, 0.5));
        g.setStrokeColor(*box.stroke);
        g.setLineWidth(1);
        g.strokePath();
      }
      std::string shown = node.binding.value();
      GraphicsColor colour = laid.foreground;
      // The placeholder is chosen before the secure case, so it stays readable in a secure field.
      if (shown.empty()) {
        shown = node.placeholder;
        colour = colour.withAlpha(colour.alpha * 0.5);
      } else if (node.secure) {
        std::string bullets;
        for (unsigned char c : shown)
          if ((c & 0xC0) != 0x80) bullets += "\xE2\x80\xA2";  // U+2022 BULLET
        shown = bullets;
      }
      // An empty value takes the branch below even in a multiline field, because what is shown
      // then is the placeholder.
      if (node.multiline && !laid.lines.empty() && !node.binding.value().empty()) {
        // An editor: its wrapped lines from the top, aligned to the leading edge.
        g.saveState();
        g.beginPath();
        g.addRect(ShapePath::inset(frame, 4));
        g.clipToPath();
        const GraphicsFont font = laid.font.graphicsFont();
        const double lineHeight = g.measureText("Ag", font).height;
        double y = frame.minY() + 4;
        for (const std::string& line : laid.lines) {
          const double x = laid.direction == LayoutDirection::leftToRight
                               ? frame.minX() + 8
                               : frame.maxX() - 8 - g.measureText(line, font).width;
          if (!line.empty()) g.drawText(line, font, colour, {x, y});
          y += lineHeight;
        }
        g.restoreState();
      } else if (!shown.empty()) {
        g.saveState();
        g.beginPath();
        g.addRect(ShapePath::inset(frame, 4));
        g.clipToPath();
        const GraphicsFont font = laid.font.graphicsFont();
        // Text wider than the field begins at the leading edge, and the clip cuts its far end.
        const double x = laid.direction == LayoutDirection::leftToRight
                             ? frame.minX() + 8
                             : frame.maxX() - 8 - g.measureText(shown, font).width;
        g.drawText(shown, font, colour, {x, frame.minY() + 4});
        g.restoreState();
      }
      break;
    }
    case ViewKind::divider:
      g.setFillColor(GraphicsColor::rgb(1, 1, 1, 0.14));
      g.beginPath();
      g.addRect(frame);
      g.fillPath();
      break;
    case ViewKind::opacity:
      g.saveState();
      g.setAlpha(std::clamp(node.opacity, 0.0, 1.0));
      // The children are grouped so that the opacity applies once to their combined picture;
      // overlapping children do not show through each other.
      g.beginTransparencyLayer();
      for (const LayoutNode& child : laid.children) draw(child, g);
      g.endTransparencyLayer();
      g.restoreState();
      return;
    case ViewKind::scale: {
      const Point anchor{frame.minX() + node.anchor.x * frame.width(), frame.minY() + node.anchor.y * frame.height()};
      g.saveState();
      // Moving the anchor to the origin and back keeps it in place: with the anchor at x = 50 and
      // scale 2, x = 60 becomes 10, then 20, then 70.
      g.translate(anchor.x, anchor.y);
      g.scale(node.scale, node.scale);
      g.translate(-anchor.x, -anchor.y);
      for (const LayoutNode& child : laid.children) draw(child, g);
      g.restoreState();
      return;
    }
    case ViewKind::shadow:
      // Without blur or offset the shadow would lie right behind the content, so it is skipped.
      // The break lets the loop below draw the children over it.
      if (node.shadow.radius > 0 || node.shadow.x != 0 || node.shadow.y != 0) drawShadow(laid, g);
      break;
    case ViewKind::background:
      // The decoration lies under the content.
      draw(laid.children[1], g);
      draw(laid.children[0], g);
      return;
    default: break;
  }
  for (const LayoutNode& child : laid.children) draw(child, g);
}

}  // namespace platform::ui
