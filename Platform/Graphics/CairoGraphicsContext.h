#pragma once
// The graphics context over an in-memory 32-bit bitmap, drawn with Cairo; texts laid out with
// Pango and PangoCairo in the DejaVu fonts. The bitmap starts fully transparent.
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
  void setFillColor(GraphicsColor color) override;
  void setStrokeColor(GraphicsColor color) override;
  void setLineWidth(double width) override;
  void beginPath() override;
  void moveTo(Point point) override;
  void lineTo(Point point) override;
  void curveTo(Point control1, Point control2, Point end) override;
  void closePath() override;
  void addRect(Rect rect) override;
  void addRoundedRect(Rect rect, double cornerRadius) override;
  void fillPath() override;
  void strokePath() override;
  void clipToPath() override;
  void fillAll(GraphicsColor color) override;
  void drawImage(const GraphicsImage& image, Rect rect) override;
  Size measureText(const std::string& text, const GraphicsFont& font) override;
  void drawText(const std::string& text, const GraphicsFont& font, GraphicsColor color, Point topLeft) override;

  // The bitmap as straight (not premultiplied) RGBA.
  GraphicsImage snapshot() const;
  // The bitmap as a PNG file's bytes. Throws GraphicsError(encodingFailed).
  std::vector<uint8_t> pngBytes() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
