#pragma once
// The technical facts of one local media file, as the media probe reads them.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace strevio {

struct MediaFileProbeReport {
  std::string path;  // standardized
  std::string fileName;
  int64_t fileSizeBytes = 0;
  double durationSeconds = 0;  // 3 decimals; 0 when unknown
  // Displayed picture size (after the orientation), each at least 1; both present or both absent.
  std::optional<int64_t> width;
  std::optional<int64_t> height;
  std::optional<double> nominalFrameRate;  // 3 decimals
  std::optional<std::string> videoCodecFourCC;
  bool isHDR = false;
  int64_t videoTrackCount = 0;
  int64_t audioTrackCount = 0;
  int64_t subtitleTrackCount = 0;  // subtitle plus closed-caption tracks
  std::optional<double> audioSampleRateHz;
  std::optional<int64_t> audioChannelCount;
  std::optional<double> estimatedBitrateKbps;  // 1 decimal

  // One key per field; absent values are left out.
  nlohmann::json toJson() const;
  // The eight non-optional keys are required. Throws platform::JsonDecodingError.
  static MediaFileProbeReport fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const MediaFileProbeReport&, const MediaFileProbeReport&) = default;
};

}  // namespace strevio
