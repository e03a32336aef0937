#pragma once
// What a simulated item does when it opens: the status it reaches (with its error text), its length, its
// frame stepping, its audio tracks and selection groups, and the failures its queries report.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Player/PlayerItemStatus.h"
#include "Platform/Player/PlayerMediaSelectionGroup.h"

namespace platform {

struct SimulatedPlayerItemScript {
  PlayerItemStatus statusWhenLoaded = PlayerItemStatus::readyToPlay;
  std::optional<std::string> errorMessage;
  // Known once loaded; NaN or infinity stand for a length the player cannot tell.
  double duration = 10;
  bool canStepForward = true;
  bool canStepBackward = true;
  double frameDuration = 1.0 / 25.0;
  std::vector<std::int32_t> audioTrackIDs{1};
  bool failsAudioTrackLoad = false;
  bool hostsAudioProcessingTaps = true;
  std::optional<PlayerMediaSelectionGroup> audibleGroup;
  std::optional<std::size_t> selectedAudible;
  std::optional<PlayerMediaSelectionGroup> legibleGroup;
  std::optional<std::size_t> selectedLegible;
  bool failsGroupLoads = false;
};

}  // namespace platform
