#pragma once
// Measures with Pango in the interface faces, as the renderer sets the text. Hinted metrics depend on the pixel
// size, so text is measured in a context scaled by the factor it will be drawn at, with the same point-sized
// font the renderer draws with: the sizes, in points, are those of the drawn lines. Pango wraps a text into its
// lines in one layout, and cuts lines too wide by its own ellipsizing, so the shown text is the one Pango would
// draw.
#include <map>
#include <memory>
#include <tuple>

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

 protected:
  BrokenLines breakLines(const std::string& text, const ViewFont& font, double maxWidth, std::size_t maxLines) override;

 private:
  struct Typesetter;
  double scale_;
  std::unique_ptr<CairoGraphicsContext> context_;
  std::unique_ptr<Typesetter> typesetter_;
  std::map<std::tuple<double, int, bool>, double> lineHeights_;
};

}  // namespace platform::ui
