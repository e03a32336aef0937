#pragma once
// Fixed metrics for exact layout tests: every character (code point) is half the font size wide, a line is the
// font size tall. No test result depends on font rasterisation.
#include "Platform/UI/TextMeasurer.h"

namespace platform::ui {

class FixedTextMeasurer final : public TextMeasurer {
 public:
  Size measureLine(const std::string& text, const ViewFont& font) override;
  double lineHeight(const ViewFont& font) override { return font.size; }
};

}  // namespace platform::ui
