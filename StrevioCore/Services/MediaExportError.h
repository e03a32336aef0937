#pragma once
// What the media export service reports when a clip, audio file, GIF or storyboard cannot be made. The
// description is an English/Turkish pair resolved in the interface language when it is read; what()
// keeps it as it was when the error was made.
#include <stdexcept>
#include <string>

namespace strevio {

class MediaExportError : public std::runtime_error {
 public:
  enum class Case { exportFailed, invalidRange, exportUnavailable, noFramesExtracted };

  static MediaExportError exportFailed(std::string message);
  static MediaExportError invalidRange();
  static MediaExportError exportUnavailable();
  static MediaExportError noFramesExtracted();

  Case errorCase() const { return case_; }
  // The message of exportFailed (not translated); empty otherwise.
  const std::string& message() const { return message_; }

  std::string errorDescription() const;

  friend bool operator==(const MediaExportError& a, const MediaExportError& b) {
    return a.case_ == b.case_ && a.message_ == b.message_;
  }

 private:
  MediaExportError(Case errorCase, std::string message);

  Case case_;
  std::string message_;
};

}  // namespace strevio
