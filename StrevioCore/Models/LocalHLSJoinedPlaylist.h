#pragma once
// The EVENT playlist joined from every pass of a session, with the figures the bridge reads from it.
#include <cstdint>
#include <string>

namespace strevio {

struct LocalHLSJoinedPlaylist {
  std::string m3u8;
  // The number of "#EXTINF:" lines in m3u8 and the sum of the durations they were written from.
  int64_t segmentCount = 0;
  double totalDurationSeconds = 0;
};

}  // namespace strevio
