#pragma once
// One recognised line of text: the best reading, its box normalised to the picture (0...1, origin at
// the bottom left) and the reading's confidence (0...1).
#include <string>

#include "Platform/Foundation/Rect.h"

namespace tarn {

struct TarnOCRLine {
  std::string text;
  platform::Rect boundingBox;
  float confidence = 0;

  friend bool operator==(const TarnOCRLine&, const TarnOCRLine&) = default;
};

}  // namespace tarn
