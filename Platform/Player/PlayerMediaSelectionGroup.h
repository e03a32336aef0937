#pragma once
// The alternatives of one kind (audio or subtitles) that an item offers, in the order it lists them.
#include <vector>

#include "Platform/Player/PlayerMediaSelectionOption.h"

namespace platform {

struct PlayerMediaSelectionGroup {
  std::vector<PlayerMediaSelectionOption> options;
  // Whether the group may have nothing selected (subtitles may be off; audio always plays one).
  bool allowsEmptySelection = false;

  friend bool operator==(const PlayerMediaSelectionGroup&, const PlayerMediaSelectionGroup&) = default;
};

}  // namespace platform
