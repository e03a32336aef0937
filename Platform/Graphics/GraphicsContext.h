#pragma once
// A small 2D drawing interface: one current path built from lines, curves, rectangles and rounded
// rectangles, filled (non-zero winding), stroked or made the clip; pictures drawn into rectangles;
// single-line texts set with Pango. Coordinates are pixels with the origin at the top-left corner and
// y growing downwards; a Rect's origin is its top-left corner here. Drawing state (colours, line
// width, clip) is saved and restored as a stack.
#include <string>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/Graphics/GraphicsFont.h"
#include "Platform/Graphics/GraphicsImage.h"

namespace platform {

class GraphicsContext {
 public:
  virtual ~GraphicsContext() = default;

  virtual Size size() const = 0;

  virtual void saveState() = 0;
  virtual void restoreState() = 0;

  virtual void setFillColor(GraphicsColor color) = 0;
  virtual void setStrokeColor(GraphicsColor color) = 0;
  virtual void setLineWidth(double width) = 0;

  // The current path. Filling, stroking and clipping consume it.
  virtual void beginPath() = 0;
  virtual void moveTo(Point point) = 0;
  virtual void lineTo(Point point) = 0;
  virtual void curveTo(Point control1, Point control2, Point end) = 0;
  virtual void closePath() = 0;
  virtual void addRect(Rect rect) = 0;
  // Circular corners; the radius is limited to half the shorter side.
  virtual void addRoundedRect(Rect rect, double cornerRadius) = 0;

  virtual void fillPath() = 0;
  virtual void strokePath() = 0;
  // Intersects the clip with the current path.
  virtual void clipToPath() = 0;

  // Fills the whole surface (within the clip) with the colour.
  virtual void fillAll(GraphicsColor color) = 0;

  // The picture scaled into the rectangle, smoothly; an inconsistent picture draws nothing.
  virtual void drawImage(const GraphicsImage& image, Rect rect) = 0;

  // The text's layout size in one line: its advance width and its line height.
  virtual Size measureText(const std::string& text, const GraphicsFont& font) = 0;
  // Sets the text in one line with the top-left corner of its layout box at the point.
  virtual void drawText(const std::string& text, const GraphicsFont& font, GraphicsColor color, Point topLeft) = 0;
};

}  // namespace platform
