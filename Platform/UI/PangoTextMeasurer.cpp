#include "Platform/UI/PangoTextMeasurer.h"

#include "Platform/Graphics/CairoGraphicsContext.h"

namespace platform::ui {

// The renderer sets point-sized text in a context scaled by the factor, and Pango lays it out with the
// metrics of that context; measuring in a context scaled alike gives exactly the sizes that are drawn.
PangoTextMeasurer::PangoTextMeasurer(double scale)
    : scale_(scale > 0 ? scale : 1), context_(std::make_unique<CairoGraphicsContext>(1, 1)) {
  context_->scale(scale_, scale_);
}
PangoTextMeasurer::~PangoTextMeasurer() = default;

Size PangoTextMeasurer::measureLine(const std::string& text, const ViewFont& font) {
  if (text.empty()) return {0, 0};
  return context_->measureText(text, font.graphicsFont());
}

double PangoTextMeasurer::lineHeight(const ViewFont& font) {
  return context_->measureText("Hg", font.graphicsFont()).height;
}

}  // namespace platform::ui
