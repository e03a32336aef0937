#pragma once
// The lines recognised in a picture, in the order the recogniser found them.
#include <string>
#include <vector>

#include "TarnKit/Vision/TarnOCRLine.h"

namespace tarn {

struct TarnOCRResult {
  std::vector<TarnOCRLine> lines;
  // The requested language codes without recognition data: they were left out, and the text was read
  // as English when none of the requested was left.
  std::vector<std::string> unavailableLanguages;

  // The lines' texts, one line feed between them and none after the last.
  std::string fullText() const;

  friend bool operator==(const TarnOCRResult&, const TarnOCRResult&) = default;
};

}  // namespace tarn
