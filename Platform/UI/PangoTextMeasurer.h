#pragma once
// Measures with Pango in the DejaVu faces, as the renderer sets the text.
#include <memory>

#include "Platform/UI/TextMeasurer.h"

namespace platform {
class CairoGraphicsContext;
}

namespace platform::ui {

class PangoTextMeasurer final : public TextMeasurer {
 public:
  PangoTextMeasurer();
  ~PangoTextMeasurer() override;
  Size measureLine(const std::string& text, const ViewFont& font) override;
  double lineHeight(const ViewFont& font) override;

 private:
  std::unique_ptr<CairoGraphicsContext> context_;
};

}  // namespace platform::ui
