/*
 * Builds the playback errors and their bilingual descriptions. The named factories pair each case
 * with its payload, and one function turns that pair into text. The constructor uses it for
 * what(), and errorDescription() calls it again on each read.
 */
#include "StrevioCore/Services/MediaPlaybackError.h"

#include <utility>

#include "TarnKit/Localization/TarnLocalization.h"

namespace strevio {
namespace {

// Payloads are inserted as given. The container text adds the dot itself, so "mkv" is shown as
// '.mkv' and a payload with its own dot would show two.
std::string describe(MediaPlaybackError::Case errorCase, const std::string& payload) {
  switch (errorCase) {
    case MediaPlaybackError::Case::frameCaptureFailed:
      return tarn::tarnText("Could not capture video frame: " + payload, "Video karesi yakalanamadı: " + payload);
    case MediaPlaybackError::Case::remuxFailed:
      return tarn::tarnText("Lossless remux failed: " + payload, "Kayıpsız remux başarısız oldu: " + payload);
    case MediaPlaybackError::Case::unsupportedContainer:
      return tarn::tarnText(
          "Container '." + payload + "' is not natively playable by AVPlayer. Remux to MP4 with ffmpeg.",
          "'." + payload +
              "' kapsayıcısı AVPlayer tarafından doğal olarak oynatılamıyor. ffmpeg ile MP4'e remux edin.");
    case MediaPlaybackError::Case::noActiveMedia:
      return tarn::tarnText("No media is currently loaded.", "Şu anda yüklü bir medya yok.");
    case MediaPlaybackError::Case::ffmpegUnavailable:
      return tarn::tarnText(
          "ffmpeg was not found. Install it via `brew install ffmpeg` to remux MKV/WebM containers.",
          "ffmpeg bulunamadı. MKV/WebM kapsayıcılarını remux etmek için `brew install ffmpeg` ile kurun.");
  }
  // Reached only by a value outside the enumeration. With no default label, compilers can warn
  // when a new case is left without a text.
  return {};
}

}  // namespace

// The base class is initialized before the members, so describe() reads the payload before it is
// moved into payload_.
MediaPlaybackError::MediaPlaybackError(Case errorCase, std::string payload)
    : std::runtime_error(describe(errorCase, payload)), case_(errorCase), payload_(std::move(payload)) {}

MediaPlaybackError MediaPlaybackError::frameCaptureFailed(std::string reason) {
  return MediaPlaybackError(Case::frameCaptureFailed, std::move(reason));
}

MediaPlaybackError MediaPlaybackError::remuxFailed(std::string reason) {
  return MediaPlaybackError(Case::remuxFailed, std::move(reason));
}

MediaPlaybackError MediaPlaybackError::unsupportedContainer(std::string extension) {
  return MediaPlaybackError(Case::unsupportedContainer, std::move(extension));
}

MediaPlaybackError MediaPlaybackError::noActiveMedia() { return MediaPlaybackError(Case::noActiveMedia, {}); }

MediaPlaybackError MediaPlaybackError::ffmpegUnavailable() { return MediaPlaybackError(Case::ffmpegUnavailable, {}); }

std::string MediaPlaybackError::errorDescription() const { return describe(case_, payload_); }

}  // namespace strevio
