#pragma once
// One ready segment of an ffmpeg pass, as the loopback server lists it in the joined playlist.
#include <cstdint>
#include <optional>
#include <string>

namespace strevio {

struct LocalHLSSegmentEntry {
  // The pass the segment belongs to: the number in the folder name "p<i>".
  int64_t passIndex = 0;
  // The bare file name inside the pass folder; never holds "/" or "..".
  std::string filename;
  // From the segment's "#EXTINF:" line; always finite and above 0.
  double durationSeconds = 0;
  // The initialisation segment named by the last accepted "#EXT-X-MAP:" line before the segment.
  std::optional<std::string> mapFilename;

  friend bool operator==(const LocalHLSSegmentEntry&, const LocalHLSSegmentEntry&) = default;
};

}  // namespace strevio
