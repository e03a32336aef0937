#pragma once
// The Dock tile's playback progress for the current time of the media.
#include "StrevioCore/Engine/DockPlaybackProgressState.h"

namespace strevio::DockProgressCalculator {

inline constexpr int maxSteps = 100;

// Hidden for a hidden Dock, without media or without a finite duration above 0. A current time that is
// negative or not finite counts as 0; one past the end as the end.
DockPlaybackProgressState state(bool hasMedia, double currentTime, double duration, bool isPlaying,
                                bool isDockHidden);

}  // namespace strevio::DockProgressCalculator
