/*
 * Sizes text from its UTF-8 code points alone, so equal input gives equal numbers.
 */
#include "Platform/UI/FixedTextMeasurer.h"

namespace platform::ui {

Size FixedTextMeasurer::measureLine(const std::string& text, const ViewFont& font) {
  std::size_t codePoints = 0;
  // Skips continuation bytes, so "é" counts once: 5 wide at size 10.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++codePoints;
  return {static_cast<double>(codePoints) * font.size / 2, text.empty() ? 0 : font.size};
}

}  // namespace platform::ui
