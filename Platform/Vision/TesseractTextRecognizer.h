#pragma once
// Recognition on Tesseract's line engine. Language codes map to Tesseract's names ("en" -> "eng",
// "tr" -> "tur", "zh-Hant" -> "chi_tra"); codes without installed data are dropped (and named by
// unavailableLanguages), and none left means English. Tesseract runs on the processor only, so cpuOnly
// changes nothing. The fast pass skips the second look for light-on-dark text and reads the page as
// one block of text, without the layout analysis of the accurate pass. Tesseract's own diagnostics
// ("Estimating resolution as ...") are not written to standard error.
#include <optional>
#include <stdexcept>

#include "Platform/Vision/TextRecognizer.h"

namespace platform {

class TextRecognitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TesseractTextRecognizer final : public TextRecognizer {
 public:
  // Throws TextRecognitionError when Tesseract cannot start (no language data).
  std::vector<RecognizedTextLine> recognize(const GraphicsImage& image, const std::vector<std::string>& languages,
                                            bool accurate, bool cpuOnly) override;

  std::vector<std::string> unavailableLanguages(const std::vector<std::string>& languages) override;

  // Tesseract's name for a language code, nullopt for a language it has no name for.
  static std::optional<std::string> tesseractLanguage(const std::string& code);
};

}  // namespace platform
