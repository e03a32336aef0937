#pragma once
// Text recognition, feature prints and alignment of still pictures for the suite's applications. All
// three run on the caller's thread and keep no state.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/GraphicsImage.h"
#include "Platform/Vision/ImageFeaturePrint.h"
#include "Platform/Vision/ImageRegistration.h"
#include "Platform/Vision/TextRecognizer.h"
#include "TarnKit/Vision/TarnOCRResult.h"

namespace tarn::TarnVisionServices {

// Three passes until one succeeds: the chosen level on any device, the chosen level on the processor
// only, then the fast level on the processor only; the last pass's error is thrown when all fail. A
// picture without text is a result with no lines. The result names the requested languages the
// recogniser has no data for.
TarnOCRResult recognizeText(const platform::GraphicsImage& image, const std::vector<std::string>& languages,
                            bool accurate);
TarnOCRResult recognizeText(const platform::GraphicsImage& image, const std::vector<std::string>& languages,
                            bool accurate, platform::TextRecognizer& recognizer);

// Throws TarnVisionError (code 1, "Could not compute image feature print.") when there is none.
platform::ImageFeaturePrint featurePrint(const platform::GraphicsImage& image);

// See platform::ImageRegistration; (0, 0) when the pictures give no alignment.
platform::ImageRegistration::Translation translationalOffset(const platform::GraphicsImage& from,
                                                             const platform::GraphicsImage& to);

}  // namespace tarn::TarnVisionServices
