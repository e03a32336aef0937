#pragma once
// What the application's Dock tile shows of the playback: visibility, the fraction played in hundredths,
// whether it plays, and the same fraction as a step from 0 to 100.
namespace strevio {

struct DockPlaybackProgressState {
  bool isVisible = false;
  double progress = 0;
  bool isPlaying = false;
  int quantizedStep = 0;

  static constexpr DockPlaybackProgressState hidden() { return {}; }

  friend constexpr bool operator==(const DockPlaybackProgressState&, const DockPlaybackProgressState&) = default;
};

}  // namespace strevio
