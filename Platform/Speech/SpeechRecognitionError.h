#pragma once
// Why a recognition ended without a final result. The message is already readable ("The file
// 'talk.m4a' couldn't be opened as media: ...").
#include <stdexcept>
#include <string>

namespace platform {

class SpeechRecognitionError : public std::runtime_error {
 public:
  enum class Reason {
    audioUnreadable,   // the file could not be opened or held no sound
    modelUnavailable,  // the recogniser's model could not be loaded
    decodingFailed,    // the recogniser stopped on the audio
    cancelled,         // the task was cancelled before it finished
  };

  SpeechRecognitionError(Reason reason, const std::string& message);

  Reason reason() const { return reason_; }
  std::string localizedDescription() const { return what(); }

 private:
  Reason reason_;
};

}  // namespace platform
