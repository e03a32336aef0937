#pragma once
// What a key press does in the quick-preview panel.
#include <string>

namespace strevio {

struct QuickPreviewKeyAction {
  enum class Kind {
    seek,             // value: a signed offset in seconds
    stepVolume,       // value: a signed volume step
    close,
    togglePlayPause,
    openInFullStudio,  // open the file in the full player window
    toggleMute,
    passThrough,  // the panel leaves the key to the normal key handling
  };

  Kind kind = Kind::passThrough;
  // The payload of seek and stepVolume; 0 for the other kinds.
  double value = 0;

  static constexpr QuickPreviewKeyAction seek(double seconds) { return {Kind::seek, seconds}; }
  static constexpr QuickPreviewKeyAction stepVolume(double step) { return {Kind::stepVolume, step}; }
  static constexpr QuickPreviewKeyAction close() { return {Kind::close, 0}; }
  static constexpr QuickPreviewKeyAction togglePlayPause() { return {Kind::togglePlayPause, 0}; }
  static constexpr QuickPreviewKeyAction openInFullStudio() { return {Kind::openInFullStudio, 0}; }
  static constexpr QuickPreviewKeyAction toggleMute() { return {Kind::toggleMute, 0}; }
  static constexpr QuickPreviewKeyAction passThrough() { return {Kind::passThrough, 0}; }

  // "seek(-5)", "close", ... for test output and logs.
  std::string description() const;

  friend constexpr bool operator==(const QuickPreviewKeyAction&, const QuickPreviewKeyAction&) = default;
};

}  // namespace strevio
