#pragma once
// One recognised word and its place in the audio, in seconds.
#include <string>

namespace strevio {

struct AISubtitleWordTiming {
  // A negative or non-finite start or duration becomes 0.
  AISubtitleWordTiming(std::string text, double startTime, double duration);

  std::string text;
  double startTime;
  double duration;

  friend bool operator==(const AISubtitleWordTiming&, const AISubtitleWordTiming&) = default;
};

}  // namespace strevio
