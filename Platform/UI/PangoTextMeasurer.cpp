#include "Platform/UI/PangoTextMeasurer.h"

#include "Platform/Graphics/CairoGraphicsContext.h"

namespace platform::ui {

PangoTextMeasurer::PangoTextMeasurer() : context_(std::make_unique<CairoGraphicsContext>(1, 1)) {}
PangoTextMeasurer::~PangoTextMeasurer() = default;

Size PangoTextMeasurer::measureLine(const std::string& text, const ViewFont& font) {
  if (text.empty()) return {0, 0};
  return context_->measureText(text, font.graphicsFont());
}

double PangoTextMeasurer::lineHeight(const ViewFont& font) { return context_->measureText("Ag", font.graphicsFont()).height; }

}  // namespace platform::ui
