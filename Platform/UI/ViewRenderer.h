#pragma once
// Draws a laid-out tree into a graphics context at a scale factor (2 for snapshots): shapes with continuous
// corners and borders inside their edge, wrapped text clipped to its frame (aligned to the leading edge), symbol glyphs, canvases,
// opacity, scale about an anchor and shadows from a blurred alpha mask. A disabled subtree is drawn dimmed.
#include <cstdint>
#include <vector>

#include "Platform/UI/LayoutNode.h"
#include "Platform/UI/View.h"

namespace platform {
class GraphicsContext;
}

namespace platform::ui {

class TextMeasurer;

class ViewRenderer {
 public:
  // The opacity a disabled subtree is drawn at.
  static constexpr double disabledOpacity = 0.5;

  explicit ViewRenderer(double scale = 2) : scale_(scale) {}

  // Draws in points; the context's current transform is scaled by the factor first.
  void render(const LayoutNode& root, GraphicsContext& context) const;
  // Lays the view out in the size with Pango metrics and returns the PNG of it at the scale factor, on the
  // background colour.
  std::vector<uint8_t> renderPNG(const View& view, Size size, GraphicsColor background) const;

 private:
  void draw(const LayoutNode& node, GraphicsContext& context) const;
  void drawNode(const LayoutNode& node, GraphicsContext& context) const;
  void drawShadow(const LayoutNode& node, GraphicsContext& context) const;
  double scale_;
  mutable bool dimming_ = false;  // inside a disabled subtree being drawn
};

}  // namespace platform::ui
