/*
 * Builds the English and Turkish texts for the TV service's failures. A private constructor pairs
 * a failure case with its payload, and the named factories call it. Both what() and
 * errorDescription() take their text from the same describe function: the first once, at
 * construction, the second again on each call.
 */
#include "StrevioCore/Services/YouTubeTVError.h"

#include <utility>

#include "TarnKit/Localization/TarnLocalization.h"

namespace strevio {
namespace {

// The payload is joined into both language versions before tarnText receives them;
// ytDlpUnavailable ignores it.
std::string describe(YouTubeTVError::Case errorCase, const std::string& payload) {
  switch (errorCase) {
    case YouTubeTVError::Case::searchFailed:
      return tarn::tarnText("Could not fetch YouTube videos for this channel: " + payload,
                            "Bu kanal için YouTube videoları getirilemedi: " + payload);
    case YouTubeTVError::Case::noVideosFound:
      return tarn::tarnText(
          "No playable videos found for \"" + payload + "\". Try a broader interest keyword.",
          "\"" + payload + "\" için oynatılabilir video bulunamadı. Daha genel bir ilgi alanı yazın.");
    case YouTubeTVError::Case::streamResolutionFailed:
      return tarn::tarnText("Could not open video stream: " + payload, "Video akışı çözümlenemedi: " + payload);
    case YouTubeTVError::Case::ytDlpUnavailable:
      return tarn::tarnText(
          "yt-dlp was not found. Install it with `brew install yt-dlp` to enable YouTube TV channels.",
          "yt-dlp bulunamadı. YouTube TV kanalları için `brew install yt-dlp` komutuyla kurun.");
  }
  // The switch has no default, so a compiler that checks enum switches can point out an unhandled
  // case; this return covers a value outside the enum.
  return {};
}

}  // namespace

// The base class is initialised first, so describe reads the payload before it is moved into
// payload_.
YouTubeTVError::YouTubeTVError(Case errorCase, std::string payload)
    : std::runtime_error(describe(errorCase, payload)), case_(errorCase), payload_(std::move(payload)) {}

YouTubeTVError YouTubeTVError::searchFailed(std::string message) {
  return YouTubeTVError(Case::searchFailed, std::move(message));
}

YouTubeTVError YouTubeTVError::noVideosFound(std::string query) {
  return YouTubeTVError(Case::noVideosFound, std::move(query));
}

YouTubeTVError YouTubeTVError::streamResolutionFailed(std::string message) {
  return YouTubeTVError(Case::streamResolutionFailed, std::move(message));
}

YouTubeTVError YouTubeTVError::ytDlpUnavailable() { return YouTubeTVError(Case::ytDlpUnavailable, ""); }

std::string YouTubeTVError::errorDescription() const { return describe(case_, payload_); }

}  // namespace strevio
