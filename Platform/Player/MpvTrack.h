#pragma once
// One entry of mpv's track list, as the media selection groups and audio mixes need it.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct MpvTrack {
  enum class Type { video, audio, subtitle, other };
  Type type = Type::other;
  std::int64_t id = 0;
  std::optional<std::string> title;
  std::optional<std::string> language;
  bool isSelected = false;
  // A cover picture counts as a video track in mpv, but has no frames to step through.
  bool isAlbumArt = false;
};

}  // namespace platform
