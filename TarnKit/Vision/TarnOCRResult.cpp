/*
 * Joins the recognised lines into one text; no lines give an empty string.
 */
#include "TarnKit/Vision/TarnOCRResult.h"

namespace tarn {

std::string TarnOCRResult::fullText() const {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text.push_back('\n');
    text += lines[i].text;
  }
  return text;
}

}  // namespace tarn
