#pragma once
// What the local subtitle generator reports when it cannot make a track. The description is an
// English/Turkish pair resolved in the interface language when it is read; what() keeps it as it was
// when the error was made.
#include <stdexcept>
#include <string>

namespace strevio {

class AISubtitleError : public std::runtime_error {
 public:
  enum class Case {
    recognizerUnavailable,
    audioExtractionFailed,
    whisperExecutionFailed,
    recognitionFailed,
    remoteStreamNotSupported,
    speechPermissionDenied,
    whisperNotInstalled,
    whisperModelMissing,
    emptyTranscription,
  };

  static AISubtitleError recognizerUnavailable(std::string localeIdentifier);
  static AISubtitleError audioExtractionFailed(std::string message);
  static AISubtitleError whisperExecutionFailed(std::string message);
  static AISubtitleError recognitionFailed(std::string message);
  static AISubtitleError remoteStreamNotSupported();
  static AISubtitleError speechPermissionDenied();
  static AISubtitleError whisperNotInstalled();
  static AISubtitleError whisperModelMissing();
  static AISubtitleError emptyTranscription();

  Case errorCase() const { return case_; }
  // The locale identifier (recognizerUnavailable) or the message; empty for the other cases.
  const std::string& payload() const { return payload_; }

  std::string errorDescription() const;

  friend bool operator==(const AISubtitleError& a, const AISubtitleError& b) {
    return a.case_ == b.case_ && a.payload_ == b.payload_;
  }

 private:
  AISubtitleError(Case errorCase, std::string payload);

  Case case_;
  std::string payload_;
};

}  // namespace strevio
