#pragma once
// A graphics context that draws nothing and logs every operation with its arguments, one line per
// call, for exact tests of drawing procedures. Numbers are written in shortest round-trip form;
// colours as "rgb(r, g, b, a)" or "grey(w, a)". It keeps the transform, the save depth and the
// layer depth as a real context would, so tests can ask for them.
#include <string>
#include <vector>

#include "Platform/Graphics/GraphicsContext.h"

namespace platform {

class RecordingGraphicsContext final : public GraphicsContext {
 public:
  explicit RecordingGraphicsContext(Size size = {100, 100});

  const std::vector<std::string>& operations() const { return operations_; }
  void clear() { operations_.clear(); }
  // Saves not yet restored, and layers not yet ended.
  std::size_t stateDepth() const { return transforms_.size() - 1; }
  std::size_t layerDepth() const { return layerDepth_; }

  static std::string describe(GraphicsColor color);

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

 private:
  void log(std::string line) { operations_.push_back(std::move(line)); }

  Size size_;
  std::vector<std::string> operations_;
  std::vector<AffineTransform> transforms_{AffineTransform{}};
  std::size_t layerDepth_ = 0;
};

}  // namespace platform
