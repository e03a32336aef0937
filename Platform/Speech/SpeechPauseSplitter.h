#pragma once
// Cuts 16 kHz mono audio into utterances at its pauses, so that a long recording is decoded in pieces
// of a few seconds each (a decoder's memory and search grow with the length of one utterance) and no
// piece ends inside a word. A pause is a run of quiet 10 ms frames; quiet is judged against the
// loud frames of the whole recording (its 95th percentile level), so a quiet speaker is not taken for
// silence and a single bang does not silence everyone else.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

class SpeechPauseSplitter {
 public:
  static constexpr std::size_t kFrameSamples = 160;
  // Frames below this share of the reference level are quiet, and below kQuietFloor always.
  static constexpr std::size_t kReferencePercentile = 95;
  static constexpr double kQuietShare = 0.03;
  static constexpr double kQuietFloor = 48;
  // Quiet frames in a row that make a pause (0.4 s).
  static constexpr std::size_t kPauseFrames = 40;
  // An utterance is cut at its quietest frame once it would pass this many frames (30 s).
  static constexpr std::size_t kLongestUtteranceFrames = 3000;

  struct Utterance {
    std::size_t firstSample = 0;
    std::size_t sampleCount = 0;
    friend bool operator==(const Utterance&, const Utterance&) = default;
  };

  // The utterances in order, covering every sound of the recording; stretches with no loud frame are
  // left out. Each pause is split in its middle, so an utterance keeps some quiet on both sides.
  static std::vector<Utterance> split(std::span<const int16_t> samples);
};

}  // namespace platform
