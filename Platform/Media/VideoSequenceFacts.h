#pragma once
// What a video decoder learns from a stream's sequence parameter set before it decodes a picture: the
// displayed size (after the cropping window), the sample aspect ratio and the transfer characteristic
// of the VUI. The media headers reader needs them because FFmpeg's reader lets the decoder's values win
// over the container's.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct VideoSequenceFacts {
  int64_t width = 0;
  int64_t height = 0;
  // 0/0 when the stream does not say; an unknown aspect ratio code counts as not said.
  uint32_t sampleAspectNumerator = 0;
  uint32_t sampleAspectDenominator = 0;
  // ISO/IEC 23091-2 code; absent when the VUI carries no colour description.
  std::optional<uint32_t> transferCharacteristics;

  // nullopt for a set this reader does not follow to its end (an unusual profile, a damaged set).
  static std::optional<VideoSequenceFacts> fromH264(std::string_view sequenceParameterSet);
  static std::optional<VideoSequenceFacts> fromHEVC(std::string_view sequenceParameterSet);
};

}  // namespace platform
