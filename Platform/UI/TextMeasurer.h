#pragma once
// Measures plain text (never markup) for layout. Widths beyond maxWidth wrap onto further lines at spaces (a
// word longer than the width breaks between characters), up to the line limit (none: unlimited); the last line
// allowed keeps the rest of the text and is clipped.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Size.h"
#include "Platform/UI/ViewFont.h"

namespace platform::ui {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The size of the text on one line.
  virtual Size measureLine(const std::string& text, const ViewFont& font) = 0;
  virtual double lineHeight(const ViewFont& font) = 0;

  // The lines the text is set in within maxWidth (none: one line; hard line breaks always start a new one).
  std::vector<std::string> wrap(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                                std::optional<int> lineLimit);
  // The text set within maxWidth: as wide as its widest line (at most maxWidth), as tall as its lines.
  Size measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
               std::optional<int> lineLimit);
};

}  // namespace platform::ui
