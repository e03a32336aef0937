#pragma once
// Text recognition in a still picture: one pass returns the recognised lines with their boxes,
// normalised to the picture (0...1, origin at the bottom left) and a confidence of 0...1.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Rect.h"
#include "Platform/Graphics/GraphicsImage.h"

namespace platform {

struct RecognizedTextLine {
  std::string text;
  Rect boundingBox;
  float confidence = 0;
};

class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;
  // Languages are codes such as "en" or "tr-TR", most preferred first; accurate chooses the slower,
  // better pass; cpuOnly asks not to use accelerators. Throws on failure of the engine.
  virtual std::vector<RecognizedTextLine> recognize(const GraphicsImage& image,
                                                    const std::vector<std::string>& languages, bool accurate,
                                                    bool cpuOnly) = 0;
  // The codes of the list the recogniser has no data for: recognition leaves them out, and reads
  // English when none is left. None by default.
  virtual std::vector<std::string> unavailableLanguages(const std::vector<std::string>& languages) {
    (void)languages;
    return {};
  }

  // Tesseract with the language data installed on the system.
  static std::shared_ptr<TextRecognizer> system();
};

}  // namespace platform
