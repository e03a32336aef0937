/*
 * Turns the platform's text recognition, feature print and registration calls into the kit's own
 * results and errors. Recognition is tried again with other settings when a pass throws, while a
 * missing feature print becomes an exception and a missing alignment a zero offset.
 */
#include "TarnKit/Vision/TarnVisionServices.h"

#include "TarnKit/Vision/TarnVisionError.h"

namespace tarn::TarnVisionServices {
namespace {

TarnOCRResult performRecognition(platform::TextRecognizer& recognizer, const platform::GraphicsImage& image,
                                 const std::vector<std::string>& languages, bool accurate, bool cpuOnly) {
  // Starts empty on each pass, so lines gathered before a throw do not reach the next attempt.
  TarnOCRResult result;
  for (platform::RecognizedTextLine& line : recognizer.recognize(image, languages, accurate, cpuOnly)) {
    result.lines.push_back({std::move(line.text), line.boundingBox, line.confidence});
  }
  // A throw here fails the whole pass as well, although the lines were already read.
  result.unavailableLanguages = recognizer.unavailableLanguages(languages);
  return result;
}

}  // namespace

TarnOCRResult recognizeText(const platform::GraphicsImage& image, const std::vector<std::string>& languages,
                            bool accurate, platform::TextRecognizer& recognizer) {
  try {
    return performRecognition(recognizer, image, languages, accurate, false);
  } catch (...) {
  }
  try {
    return performRecognition(recognizer, image, languages, accurate, true);
  } catch (...) {
  }
  // Outside any try, so this pass's exception reaches the caller. With accurate false it repeats
  // the second pass's arguments.
  return performRecognition(recognizer, image, languages, false, true);
}

TarnOCRResult recognizeText(const platform::GraphicsImage& image, const std::vector<std::string>& languages,
                            bool accurate) {
  // The owner stays in this frame until the overload returns, which keeps the passed reference
  // valid.
  auto recognizer = platform::TextRecognizer::system();
  return recognizeText(image, languages, accurate, *recognizer);
}

platform::ImageFeaturePrint featurePrint(const platform::GraphicsImage& image) {
  auto print = platform::ImageFeaturePrint::make(image);
  if (!print) {
    throw TarnVisionError(TarnVisionError::featurePrintUnavailable, "Could not compute image feature print.");
  }
  return *print;
}

platform::ImageRegistration::Translation translationalOffset(const platform::GraphicsImage& from,
                                                             const platform::GraphicsImage& to) {
  return platform::ImageRegistration::translationalOffset(from, to).value_or(
      platform::ImageRegistration::Translation{});
}

}  // namespace tarn::TarnVisionServices
