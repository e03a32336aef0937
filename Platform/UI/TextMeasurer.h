#pragma once
// Measures plain text (never markup) for layout. Widths beyond maxWidth wrap onto further lines at spaces (a
// word longer than the width breaks between characters), up to the line limit (none: unlimited); the last line
// allowed keeps the rest of the text (later paragraphs joined by spaces) and, when that is too wide, is truncated
// with an ellipsis by the truncation mode.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Size.h"
#include "Platform/UI/TruncationMode.h"
#include "Platform/UI/ViewFont.h"

namespace platform::ui {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The size of the text on one line.
  virtual Size measureLine(const std::string& text, const ViewFont& font) = 0;
  virtual double lineHeight(const ViewFont& font) = 0;
  // The line as shown within maxWidth: itself when it fits, otherwise cut at the mode's end with "…" put in
  // (at least the ellipsis). Measured here from measureLine; a measurer may ask its text engine instead.
  virtual std::string truncateLine(const std::string& line, const ViewFont& font, double maxWidth, TruncationMode mode);

  // The lines the text is set in within maxWidth (none: one line; hard line breaks always start a new one).
  std::vector<std::string> wrap(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                                std::optional<int> lineLimit);
  std::vector<std::string> wrap(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                                std::optional<int> lineLimit, TruncationMode mode);
  // The text set within maxWidth: as wide as its widest line (at most maxWidth), as tall as its lines.
  Size measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
               std::optional<int> lineLimit);
  Size measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
               std::optional<int> lineLimit, TruncationMode mode);
};

}  // namespace platform::ui
