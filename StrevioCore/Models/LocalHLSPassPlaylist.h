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
  // The pass playlist carries "#EXT-X-ENDLIST": ffmpeg ended the pass and wrote its trailer, so its last
  // segment ends wherever the input stopped, not at a cut the next pass can start from.
  bool isEnded = false;

  friend bool operator==(const LocalHLSPassPlaylist&, const LocalHLSPassPlaylist&) = default;
};

}  // namespace strevio
