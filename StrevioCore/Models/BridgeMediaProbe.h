#pragma once
// The stream summary the live bridge takes from ffprobe before it picks its profile ladder. It has no
// equality on purpose: nothing compares two summaries.
#include <cstdint>
#include <optional>
#include <string>

namespace strevio {

struct BridgeMediaProbe {
  // Codec names of the first video and audio stream, lower case.
  std::optional<std::string> videoCodec;
  std::optional<std::string> audioCodec;
  // 0 when not reported.
  int64_t width = 0;
  int64_t height = 0;
  double frameRate = 0;
  // The video uses an HDR transfer characteristic.
  bool isHDR = false;
  bool hasVideo = false;
  bool hasAudio = false;
};

}  // namespace strevio
