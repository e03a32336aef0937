#pragma once
// One recognised word with its place in the audio, in seconds from the start of the file.
#include <string>

namespace platform {

struct SpeechSegment {
  std::string text;
  double timestamp = 0;
  double duration = 0;

  friend bool operator==(const SpeechSegment&, const SpeechSegment&) = default;
};

}  // namespace platform
