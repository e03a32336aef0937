#pragma once
// What the playback controller's frame capture and remux report. The description is an English/Turkish
// pair resolved in the interface language each time it is read; what() keeps it as it was when the
// error was made.
#include <stdexcept>
#include <string>

namespace strevio {

class MediaPlaybackError : public std::runtime_error {
 public:
  enum class Case { frameCaptureFailed, remuxFailed, unsupportedContainer, noActiveMedia, ffmpegUnavailable };

  static MediaPlaybackError frameCaptureFailed(std::string reason);
  static MediaPlaybackError remuxFailed(std::string reason);
  // The extension without its dot, kept as given.
  static MediaPlaybackError unsupportedContainer(std::string extension);
  static MediaPlaybackError noActiveMedia();
  static MediaPlaybackError ffmpegUnavailable();

  Case errorCase() const { return case_; }
  // The reason or the extension; empty for the cases without one.
  const std::string& payload() const { return payload_; }

  std::string errorDescription() const;

  friend bool operator==(const MediaPlaybackError& a, const MediaPlaybackError& b) {
    return a.case_ == b.case_ && a.payload_ == b.payload_;
  }

 private:
  MediaPlaybackError(Case errorCase, std::string payload);

  Case case_;
  std::string payload_;
};

}  // namespace strevio
