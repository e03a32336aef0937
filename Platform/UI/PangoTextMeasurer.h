#pragma once
// Measures with Pango in the DejaVu faces, as the renderer sets the text. Hinted metrics depend on the pixel
// size, so text is measured in a context scaled by the factor it will be drawn at, with the same point-sized
// font the renderer draws with: the sizes, in points, are those of the drawn lines. Lines too wide are cut by
// Pango's own ellipsizing, so the shown text is the one Pango would draw.
#include <memory>

#include "Platform/UI/TextMeasurer.h"

namespace platform {
class CairoGraphicsContext;
}

namespace platform::ui {

class PangoTextMeasurer final : public TextMeasurer {
 public:
  explicit PangoTextMeasurer(double scale = 2);
  ~PangoTextMeasurer() override;
  Size measureLine(const std::string& text, const ViewFont& font) override;
  double lineHeight(const ViewFont& font) override;
  std::string truncateLine(const std::string& line, const ViewFont& font, double maxWidth,
                           TruncationMode mode) override;

 private:
  struct Ellipsizer;
  double scale_;
  std::unique_ptr<CairoGraphicsContext> context_;
  std::unique_ptr<Ellipsizer> ellipsizer_;
};

}  // namespace platform::ui
