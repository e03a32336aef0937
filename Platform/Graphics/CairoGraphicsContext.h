#pragma once
// The graphics context over an in-memory 32-bit bitmap (Cairo's premultiplied ARGB32), drawn with
// Cairo; texts laid out with Pango and PangoCairo in the interface fonts (GraphicsFont). The bitmap starts fully
// transparent. Transparency layers and clips to stroked outlines are Cairo groups, laid onto the
// surface when the layer ends or the state saved before the clip is restored.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/GraphicsContext.h"

namespace platform {

class CairoGraphicsContext final : public GraphicsContext {
 public:
  // Throws GraphicsError(surfaceUnavailable) when the bitmap cannot be made (a side of 0 or beyond
  // Cairo's 32767, or no memory).
  CairoGraphicsContext(int width, int height);
  ~CairoGraphicsContext() override;
  CairoGraphicsContext(const CairoGraphicsContext&) = delete;
  CairoGraphicsContext& operator=(const CairoGraphicsContext&) = delete;

  Size size() const override;
  void saveState() override;
  void restoreState() override;
  void translate(double x, double y) override;
  void scale(double sx, double sy) override;
  void rotate(double radians) override;
  void concatTransform(const AffineTransform& transform) override;
  AffineTransform currentTransform() const override;
  void setFillColor(GraphicsColor color) override;
  void setStrokeColor(GraphicsColor color) override;
  void setAlpha(double alpha) override;
  void setBlendMode(BlendMode mode) override;
  void setLineWidth(double width) override;
  void setLineCap(LineCap cap) override;
  void setLineJoin(LineJoin join) override;
  void setMiterLimit(double limit) override;
  void beginPath() override;
  void moveTo(Point point) override;
  void lineTo(Point point) override;
  void quadTo(Point control, Point end) override;
  void curveTo(Point control1, Point control2, Point end) override;
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) override;
  void closePath() override;
  void addRect(Rect rect) override;
  void addRoundedRect(Rect rect, double cornerRadius) override;
  void addEllipse(Rect rect) override;
  void fillPath() override;
  void strokePath() override;
  void clipToPath() override;
  void clipToStrokedPath() override;
  void fillAll(GraphicsColor color) override;
  void beginTransparencyLayer() override;
  void endTransparencyLayer() override;
  void drawLinearGradient(const GraphicsGradient& gradient, Point start, Point end) override;
  void drawRadialGradient(const GraphicsGradient& gradient, Point startCenter, double startRadius, Point endCenter,
                          double endRadius) override;
  void drawImage(const GraphicsImage& image, Rect rect) override;
  Size measureText(const std::string& text, const GraphicsFont& font) override;
  void drawText(const std::string& text, const GraphicsFont& font, GraphicsColor color, Point topLeft) override;

  // The bitmap as straight (not premultiplied) RGBA, rows top first.
  GraphicsImage snapshot() const;
  // The bitmap as a PNG file's bytes. Throws GraphicsError(encodingFailed).
  std::vector<uint8_t> pngBytes() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
