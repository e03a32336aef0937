#include "Platform/UI/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

Size TextMeasurer::measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                           std::optional<int> lineLimit) {
  const Size line = measureLine(text, font);
  if (!maxWidth || line.width <= *maxWidth || *maxWidth <= 0) {
    if (maxWidth && *maxWidth <= 0 && line.width > 0) return {0, line.height};
    return line;
  }
  // Wrapping is estimated from the single-line width: layout needs the box, the renderer clips to it.
  int lines = static_cast<int>(std::ceil(line.width / *maxWidth));
  if (lineLimit) lines = std::min(lines, std::max(1, *lineLimit));
  return {*maxWidth, lines * lineHeight(font)};
}

}  // namespace platform::ui
