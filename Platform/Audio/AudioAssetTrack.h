#pragma once
// The audio track of a media item that an audio mix addresses by its identifier.
#include <cstdint>

namespace platform {

struct AudioAssetTrack {
  std::int32_t trackID = 0;

  friend constexpr bool operator==(const AudioAssetTrack&, const AudioAssetTrack&) = default;
};

}  // namespace platform
