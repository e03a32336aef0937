#pragma once
// One progress report of a subtitle generation: how far it is, what it does (in English and Turkish)
// and how many cues it has recognised so far.
#include <cstdint>
#include <string>

namespace strevio {

struct AISubtitleProgress {
  // The fraction is clamped into [0, 1]; a non-number becomes 0.
  AISubtitleProgress(double fraction, std::string statusEN, std::string statusTR, int64_t partialCueCount = 0);

  double fraction;
  std::string statusEN;
  std::string statusTR;
  // 0 in reports sent before recognition.
  int64_t partialCueCount;

  friend bool operator==(const AISubtitleProgress&, const AISubtitleProgress&) = default;
};

}  // namespace strevio
