#pragma once
// The description of a linear-PCM stream as an audio tap receives it when it is prepared.
#include <cstdint>

namespace platform {

struct AudioStreamFormat {
  static constexpr std::uint32_t formatLinearPCM = 0x6c70636d;  // 'lpcm'
  static constexpr std::uint32_t flagIsFloat = 1u << 0;
  static constexpr std::uint32_t flagIsBigEndian = 1u << 1;
  static constexpr std::uint32_t flagIsSignedInteger = 1u << 2;
  static constexpr std::uint32_t flagIsPacked = 1u << 3;
  static constexpr std::uint32_t flagIsNonInterleaved = 1u << 5;

  double sampleRate = 0;
  std::uint32_t formatID = formatLinearPCM;
  std::uint32_t formatFlags = 0;
  std::uint32_t bytesPerPacket = 0;
  std::uint32_t framesPerPacket = 0;
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;

  // 32-bit float samples, each channel in a buffer of its own (the usual processing format).
  static constexpr AudioStreamFormat float32NonInterleaved(double sampleRate, std::uint32_t channels) {
    return {sampleRate, formatLinearPCM, flagIsFloat | flagIsPacked | flagIsNonInterleaved, 4, 1, 4, channels, 32};
  }
  // 32-bit float samples, the channels of a frame side by side in one buffer.
  static constexpr AudioStreamFormat float32Interleaved(double sampleRate, std::uint32_t channels) {
    return {sampleRate, formatLinearPCM, flagIsFloat | flagIsPacked, 4 * channels, 1, 4 * channels, channels, 32};
  }
  // Signed 16-bit integer samples, interleaved.
  static constexpr AudioStreamFormat int16Interleaved(double sampleRate, std::uint32_t channels) {
    return {sampleRate, formatLinearPCM, flagIsSignedInteger | flagIsPacked, 2 * channels, 1, 2 * channels, channels,
            16};
  }

  friend constexpr bool operator==(const AudioStreamFormat&, const AudioStreamFormat&) = default;
};

}  // namespace platform
