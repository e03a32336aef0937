#pragma once
// The sound of a media file's first audio track as 16 kHz mono signed 16-bit PCM, little-endian, the
// whole track in memory. The file is opened safely (MediaInputFile).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class MediaPCMReader {
 public:
  static constexpr int sampleRate = 16000;

  // Throws MediaAssetError: unopenable files as MediaAsset does, noSuitableTrack without audio,
  // decodeFailed when no sound can be decoded.
  static std::vector<uint8_t> readMono16k(const std::string& path);
};

}  // namespace platform
