#pragma once
// What to recognise and how: an audio or media file on disk (its first audio track is heard).
#include <string>

namespace platform {

struct SpeechRecognitionRequest {
  std::string audioPath;
  // Deliver partial results while the recognition runs, not only the final one.
  bool shouldReportPartialResults = true;
  // Ask for punctuation in the text; a backend that cannot add it ignores the wish.
  bool addsPunctuation = false;
  // Refuse to send the audio anywhere; every backend of our own runs on the device anyway.
  bool requiresOnDeviceRecognition = false;
};

}  // namespace platform
