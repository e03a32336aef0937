/*
 * Measures the mean absolute level of each frame, derives one quiet threshold for the whole
 * recording, and works in frame numbers until the utterances are written out as samples. A first
 * pass cuts at the middle of long quiet runs, so the pieces join without gaps. A second pass
 * shortens pieces that are too long and drops those with no loud frame.
 */
#include "Platform/Speech/SpeechPauseSplitter.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace platform {
namespace {

std::vector<double> frameLevels(std::span<const int16_t> samples) {
  std::vector<double> levels;
  levels.reserve(samples.size() / SpeechPauseSplitter::kFrameSamples + 1);
  for (std::size_t start = 0; start < samples.size(); start += SpeechPauseSplitter::kFrameSamples) {
    const std::size_t end = std::min(samples.size(), start + SpeechPauseSplitter::kFrameSamples);
    double sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += std::abs(static_cast<int>(samples[i]));
    // The last frame may hold fewer samples, so the sum is divided by the frame's own count.
    levels.push_back(sum / static_cast<double>(end - start));
  }
  return levels;
}

}  // namespace

std::vector<SpeechPauseSplitter::Utterance> SpeechPauseSplitter::split(std::span<const int16_t> samples) {
  const std::vector<double> levels = frameLevels(samples);
  if (levels.empty()) return {};
  // The reference is a high percentile, not the loudest frame, so that one click or bang does not
  // turn the whole recording quiet.
  std::vector<double> sorted = levels;
  // nth_element reorders its input, hence the copy: levels must stay in time order. 200 frames
  // give index 199 * 95 / 100 = 189.
  const auto reference = sorted.begin() + static_cast<std::ptrdiff_t>((sorted.size() - 1) * kReferencePercentile / 100);
  std::nth_element(sorted.begin(), reference, sorted.end());
  // A reference of 4000 puts the threshold at 120; one of 1000 would give 30, so the floor of 48
  // applies.
  const double threshold = std::max(kQuietFloor, *reference * kQuietShare);
  const auto quiet = [&](std::size_t frame) { return levels[frame] < threshold; };

  // Frame ranges [first, end) of the pieces between pause middles.
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t pieceStart = 0;
  std::size_t frame = 0;
  while (frame < levels.size()) {
    if (!quiet(frame)) {
      ++frame;
      continue;
    }
    std::size_t runEnd = frame;
    while (runEnd < levels.size() && quiet(runEnd)) ++runEnd;
    if (runEnd - frame >= kPauseFrames) {
      // A quiet run over frames 100 to 139 is cut at 120, which ends one piece and starts the
      // next.
      const std::size_t middle = frame + (runEnd - frame) / 2;
      if (middle > pieceStart) pieces.emplace_back(pieceStart, middle);
      pieceStart = middle;
    }
    frame = runEnd;
  }
  if (levels.size() > pieceStart) pieces.emplace_back(pieceStart, levels.size());

  std::vector<Utterance> utterances;
  for (auto [first, end] : pieces) {
    // Long speech without a pause is cut where it is quietest, never far past the limit.
    while (end - first > kLongestUtteranceFrames) {
      // The search covers frames 2000 to 2999 of the piece, so each cut moves first on by at least
      // 2000. Equal levels keep the earliest frame.
      const std::size_t searchFrom = first + kLongestUtteranceFrames * 2 / 3;
      const std::size_t searchTo = first + kLongestUtteranceFrames;
      std::size_t cut = searchFrom;
      for (std::size_t f = searchFrom; f < searchTo; ++f) {
        if (levels[f] < levels[cut]) cut = f;
      }
      bool loud = false;
      for (std::size_t f = first; f < cut && !loud; ++f) loud = !quiet(f);
      if (loud) utterances.push_back({first * kFrameSamples, (cut - first) * kFrameSamples});
      first = cut;
    }
    bool loud = false;
    for (std::size_t f = first; f < end && !loud; ++f) loud = !quiet(f);
    if (!loud) continue;
    const std::size_t firstSample = first * kFrameSamples;
    // 1000 samples make 7 frames, and 7 * 160 = 1120 would run past the end.
    const std::size_t endSample = std::min(samples.size(), end * kFrameSamples);
    utterances.push_back({firstSample, endSample - firstSample});
  }
  return utterances;
}

}  // namespace platform
