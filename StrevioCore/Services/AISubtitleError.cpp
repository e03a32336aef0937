/*
 * Builds the exceptions for failed subtitle generation, with messages in English and Turkish. Each
 * factory pairs a case with its payload, and the constructor turns both into the runtime_error
 * text through describe. The case and payload are kept as well, so errorDescription can build the
 * message again later.
 */
#include "StrevioCore/Services/AISubtitleError.h"

#include <utility>

#include "TarnKit/Localization/TarnLocalization.h"

namespace strevio {
namespace {

// The payload is a locale identifier for recognizerUnavailable and a detail message for the three
// failed cases; the remaining cases ignore it.
std::string describe(AISubtitleError::Case errorCase, const std::string& payload) {
  using Case = AISubtitleError::Case;
  switch (errorCase) {
    case Case::recognizerUnavailable:
      // The payload goes into both language versions, so each is complete by itself. With "tr-TR"
      // the English one reads: Apple Speech Recognizer is not available for locale 'tr-TR'.
      return tarn::tarnText("Apple Speech Recognizer is not available for locale '" + payload + "'.",
                            "Apple Konuşma Tanıyıcı '" + payload + "' dili için şu anda kullanılamıyor.");
    case Case::audioExtractionFailed:
      return tarn::tarnText("Could not extract audio track: " + payload, "Ses izi çıkarılamadı: " + payload);
    case Case::whisperExecutionFailed:
      return tarn::tarnText("whisper-cli failed: " + payload, "whisper-cli başarısız oldu: " + payload);
    case Case::recognitionFailed:
      return tarn::tarnText("Speech recognition failed: " + payload, "Konuşma tanıma başarısız oldu: " + payload);
    case Case::remoteStreamNotSupported:
      return tarn::tarnText("Local AI subtitle generation currently requires a local media file.",
                            "Yerel Yapay Zeka altyazı üretimi şu anda yerel bir medya dosyası gerektirir.");
    case Case::speechPermissionDenied:
      return tarn::tarnText(
          "Speech Recognition permission was denied. Enable Strevio in System Settings → Privacy & Security → "
          "Speech Recognition.",
          "Konuşma Tanıma izni reddedildi. Sistem Ayarları → Gizlilik ve Güvenlik → Konuşma Tanıma altından "
          "Strevio'e izin verin.");
    case Case::whisperNotInstalled:
      // This text and the next name concrete tools and folders, so they must be kept in step with
      // where the program really looks for them.
      return tarn::tarnText(
          "whisper-cli was not found. Install via `brew install whisper-cpp` or switch to Native Apple Speech.",
          "whisper-cli bulunamadı. `brew install whisper-cpp` ile kurun veya Yerel Apple Speech motorunu seçin.");
    case Case::whisperModelMissing:
      return tarn::tarnText(
          "No GGML Whisper model (*.bin) found in ~/Library/Application Support/Veyra/Strevio/models or "
          "~/.cache/whisper.",
          "~/Library/Application Support/Veyra/Strevio/models veya ~/.cache/whisper klasöründe Whisper GGML "
          "modeli (*.bin) bulunamadı.");
    case Case::emptyTranscription:
      return tarn::tarnText("No spoken dialogue was detected in the audio track.", "Ses izinde konuşma algılanamadı.");
  }
  // Reached only by a value outside the listed cases, which gives an empty message.
  return {};
}

}  // namespace

// The base class is initialised before the members, so describe reads the payload while it is
// still intact; only afterwards is it moved into payload_.
AISubtitleError::AISubtitleError(Case errorCase, std::string payload)
    : std::runtime_error(describe(errorCase, payload)), case_(errorCase), payload_(std::move(payload)) {}

// The factories with a parameter take it by value and move it on, so a caller passing a temporary
// avoids a copy.
AISubtitleError AISubtitleError::recognizerUnavailable(std::string localeIdentifier) {
  return AISubtitleError(Case::recognizerUnavailable, std::move(localeIdentifier));
}
AISubtitleError AISubtitleError::audioExtractionFailed(std::string message) {
  return AISubtitleError(Case::audioExtractionFailed, std::move(message));
}
AISubtitleError AISubtitleError::whisperExecutionFailed(std::string message) {
  return AISubtitleError(Case::whisperExecutionFailed, std::move(message));
}
AISubtitleError AISubtitleError::recognitionFailed(std::string message) {
  return AISubtitleError(Case::recognitionFailed, std::move(message));
}
// The factories without a parameter pass an empty payload, which describe does not read for their
// cases.
AISubtitleError AISubtitleError::remoteStreamNotSupported() {
  return AISubtitleError(Case::remoteStreamNotSupported, "");
}
AISubtitleError AISubtitleError::speechPermissionDenied() { return AISubtitleError(Case::speechPermissionDenied, ""); }
AISubtitleError AISubtitleError::whisperNotInstalled() { return AISubtitleError(Case::whisperNotInstalled, ""); }
AISubtitleError AISubtitleError::whisperModelMissing() { return AISubtitleError(Case::whisperModelMissing, ""); }
AISubtitleError AISubtitleError::emptyTranscription() { return AISubtitleError(Case::emptyTranscription, ""); }

// Asks tarnText again on each call, whereas what() keeps the text made at construction. The two
// can differ if tarnText's result has changed in between.
std::string AISubtitleError::errorDescription() const { return describe(case_, payload_); }

}  // namespace strevio
