/*
 * Turns an export failure case into a readable English or Turkish text. Callers go through the
 * factories, since the constructor is private. One shared text builder serves both the
 * construction, which fixes what(), and each later errorDescription() call, so the two use the
 * same wording.
 */
#include "StrevioCore/Services/MediaExportError.h"

#include <utility>

#include "TarnKit/Localization/TarnLocalization.h"

namespace strevio {
namespace {

std::string describe(MediaExportError::Case errorCase, const std::string& message) {
  switch (errorCase) {
    case MediaExportError::Case::exportFailed:
      return tarn::tarnText("Export failed: " + message, "Dışa aktarma başarısız: " + message);
    case MediaExportError::Case::invalidRange:
      return tarn::tarnText("Set a valid A\u2013B time range before exporting a clip.",
                            "Klip dışa aktarmadan önce geçerli bir A\u2013B aralığı belirleyin.");
    case MediaExportError::Case::exportUnavailable:
      return tarn::tarnText("Native export session is not available for this media format.",
                            "Bu medya biçimi için yerel dışa aktarma oturumu kullanılamıyor.");
    case MediaExportError::Case::noFramesExtracted:
      return tarn::tarnText("Could not extract video frames for export.",
                            "Dışa aktarma için video kareleri çıkarılamadı.");
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a case added
  // without a text would also end here, with an empty description.
  return {};
}

}  // namespace

// The base is initialised before the members, so describe reads the message before the move into
// message_ can empty it.
MediaExportError::MediaExportError(Case errorCase, std::string message)
    : std::runtime_error(describe(errorCase, message)), case_(errorCase), message_(std::move(message)) {}

MediaExportError MediaExportError::exportFailed(std::string message) {
  return MediaExportError(Case::exportFailed, std::move(message));
}
MediaExportError MediaExportError::invalidRange() { return MediaExportError(Case::invalidRange, ""); }
MediaExportError MediaExportError::exportUnavailable() { return MediaExportError(Case::exportUnavailable, ""); }
MediaExportError MediaExportError::noFramesExtracted() { return MediaExportError(Case::noFramesExtracted, ""); }

std::string MediaExportError::errorDescription() const { return describe(case_, message_); }

}  // namespace strevio
