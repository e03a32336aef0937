#include "Platform/UI/PangoTextMeasurer.h"

#include "Platform/Graphics/CairoGraphicsContext.h"

namespace platform::ui {

PangoTextMeasurer::PangoTextMeasurer(double scale)
    : scale_(scale > 0 ? scale : 1), context_(std::make_unique<CairoGraphicsContext>(1, 1)) {}
PangoTextMeasurer::~PangoTextMeasurer() = default;

Size PangoTextMeasurer::measureLine(const std::string& text, const ViewFont& font) {
  if (text.empty()) return {0, 0};
  const Size size = context_->measureText(text, font.graphicsFont(scale_));
  return {size.width / scale_, size.height / scale_};
}

double PangoTextMeasurer::lineHeight(const ViewFont& font) { return context_->measureText("Ag", font.graphicsFont(scale_)).height / scale_;
}

}  // namespace platform::ui
