#pragma once
// A small 2D drawing interface: one current path built from lines, curves, arcs, rectangles, rounded
// rectangles, ellipses and recorded paths, filled (non-zero winding), stroked or made the clip;
// gradients and pictures painted within the clip; single-line texts set with Pango. Coordinates are
// user space: at first pixels with the origin at the top-left corner and y growing downwards (a
// Rect's origin is its top-left corner here), changed by translate/scale/rotate/concatTransform.
// Drawing state (transform, colours, alpha, blend mode, line style, clip) is saved and restored as a
// stack; path coordinates are taken through the transform in force when they are added.
#include <string>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/Graphics/GraphicsFont.h"
#include "Platform/Graphics/GraphicsGradient.h"
#include "Platform/Graphics/GraphicsImage.h"
#include "Platform/Graphics/GraphicsPath.h"

namespace platform {

class GraphicsContext {
 public:
  enum class BlendMode {
    normal,
    destinationOut,  // erases what lies below by the painted alpha
  };
  enum class LineCap { butt, round, square };
  enum class LineJoin { miter, round, bevel };

  virtual ~GraphicsContext() = default;

  virtual Size size() const = 0;

  virtual void saveState() = 0;
  virtual void restoreState() = 0;

  virtual void translate(double x, double y) = 0;
  virtual void scale(double sx, double sy) = 0;
  virtual void rotate(double radians) = 0;
  virtual void concatTransform(const AffineTransform& transform) = 0;
  virtual AffineTransform currentTransform() const = 0;

  virtual void setFillColor(GraphicsColor color) = 0;
  virtual void setStrokeColor(GraphicsColor color) = 0;
  // Multiplies everything painted afterwards (colours, gradients, pictures, layers).
  virtual void setAlpha(double alpha) = 0;
  virtual void setBlendMode(BlendMode mode) = 0;
  virtual void setLineWidth(double width) = 0;
  virtual void setLineCap(LineCap cap) = 0;
  virtual void setLineJoin(LineJoin join) = 0;
  virtual void setMiterLimit(double limit) = 0;

  // The current path. Filling, stroking and clipping consume it.
  virtual void beginPath() = 0;
  virtual void moveTo(Point point) = 0;
  virtual void lineTo(Point point) = 0;
  virtual void quadTo(Point control, Point end) = 0;
  virtual void curveTo(Point control1, Point control2, Point end) = 0;
  // See GraphicsPath for the direction of the flag.
  virtual void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) = 0;
  virtual void closePath() = 0;
  virtual void addRect(Rect rect) = 0;
  // Circular corners; the radius is limited to half the shorter side.
  virtual void addRoundedRect(Rect rect, double cornerRadius) = 0;
  virtual void addEllipse(Rect rect) = 0;
  // Adds every element of the path, in order, through the calls above.
  void addPath(const GraphicsPath& path);

  // Non-zero winding.
  virtual void fillPath() = 0;
  virtual void strokePath() = 0;
  // Intersects the clip with the current path (non-zero winding).
  virtual void clipToPath() = 0;
  // Intersects the clip with the outline that stroking the current path with the current line
  // width, cap, join and miter limit would cover. Make it inside a saved state: what is painted
  // through it reaches the surface when that state is restored.
  virtual void clipToStrokedPath() = 0;

  // Fills the whole surface (within the clip) with the colour.
  virtual void fillAll(GraphicsColor color) = 0;

  // Everything painted until the matching end is composed apart and then laid onto the surface as
  // one picture with the alpha and blend mode in force at the begin; inside, alpha is 1 and the
  // blend mode normal.
  virtual void beginTransparencyLayer() = 0;
  virtual void endTransparencyLayer() = 0;

  // Gradients paint within the clip, in user space; outside the [start, end] span they paint
  // only where the gradient extends.
  virtual void drawLinearGradient(const GraphicsGradient& gradient, Point start, Point end) = 0;
  virtual void drawRadialGradient(const GraphicsGradient& gradient, Point startCenter, double startRadius,
                                  Point endCenter, double endRadius) = 0;

  // The picture scaled into the rectangle, smoothly; an inconsistent picture draws nothing.
  virtual void drawImage(const GraphicsImage& image, Rect rect) = 0;

  // The text's layout size in one line: its advance width and its line height.
  virtual Size measureText(const std::string& text, const GraphicsFont& font) = 0;
  // Sets the text in one line with the top-left corner of its layout box at the point.
  virtual void drawText(const std::string& text, const GraphicsFont& font, GraphicsColor color, Point topLeft) = 0;
};

}  // namespace platform
