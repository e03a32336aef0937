#pragma once
// Measures plain text (never markup) for layout. Widths beyond maxWidth wrap onto further lines, up to the
// line limit (none: unlimited).
#include <optional>
#include <string>

#include "Platform/Foundation/Size.h"
#include "Platform/UI/ViewFont.h"

namespace platform::ui {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The size of the text on one line.
  virtual Size measureLine(const std::string& text, const ViewFont& font) = 0;
  virtual double lineHeight(const ViewFont& font) = 0;

  // The text set within maxWidth: as wide as its widest line (at most maxWidth), as tall as its lines.
  Size measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
               std::optional<int> lineLimit);
};

}  // namespace platform::ui
