#pragma once
// What a recognition has heard so far: the best transcription's words in order. A final result is the
// last one a recognition delivers; partial ones before it each hold every word recognised up to then.
#include <vector>

#include "Platform/Speech/SpeechSegment.h"

namespace platform {

struct SpeechRecognitionResult {
  std::vector<SpeechSegment> segments;
  bool isFinal = false;

  friend bool operator==(const SpeechRecognitionResult&, const SpeechRecognitionResult&) = default;
};

}  // namespace platform
