#pragma once
// What one pass playlist says: its ready segments and its target duration.
#include <cstdint>
#include <vector>

#include "StrevioCore/Models/LocalHLSSegmentEntry.h"

namespace strevio {

struct LocalHLSPassPlaylist {
  // The largest positive "#EXT-X-TARGETDURATION:" value, never below 4.
  int64_t targetDuration = 4;
  // In playlist order.
  std::vector<LocalHLSSegmentEntry> segments;

  friend bool operator==(const LocalHLSPassPlaylist&, const LocalHLSPassPlaylist&) = default;
};

}  // namespace strevio
