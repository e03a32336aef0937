#pragma once
// Audio effects for a player that runs them in its own audio chain (items that host no processing
// taps), in the order they apply: the mono mix, the peaking bands, the compressor, the gain with the
// balance, then the delay.
#include <optional>
#include <vector>

namespace platform {

struct PlayerAudioEffects {
  struct Band {
    double frequencyHz = 1000;
    double gainDB = 0;
    double q = 1.414;
    friend bool operator==(const Band&, const Band&) = default;
  };
  // A feed-forward compressor on each channel's level: above the threshold the level grows by
  // 1/ratio of what it would, and everything is raised by the make-up gain.
  struct Compressor {
    double threshold = 1;  // linear
    double ratio = 1;
    double attackSeconds = 0.01;
    double releaseSeconds = 0.1;
    double makeUpGain = 1;  // linear
    friend bool operator==(const Compressor&, const Compressor&) = default;
  };

  // The first two channels both carry their average.
  bool monoDownmix = false;
  std::vector<Band> bands;
  std::optional<Compressor> compressor;
  // Linear.
  double gain = 1;
  // -1 left only, 0 both, 1 right only: the other side is lowered by the amount.
  double balance = 0;
  double delaySeconds = 0;

  friend bool operator==(const PlayerAudioEffects&, const PlayerAudioEffects&) = default;
};

}  // namespace platform
