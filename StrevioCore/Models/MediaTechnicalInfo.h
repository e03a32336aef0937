#pragma once
// The technical facts of the media that is playing, as measured; stored unchanged.
#include <cstdint>
#include <optional>
#include <string>

namespace strevio {

class MediaTechnicalInfo {
 public:
  MediaTechnicalInfo(std::string container, int64_t width, int64_t height, double frameRate,
                     std::optional<std::string> videoCodec, std::optional<std::string> audioCodec,
                     std::optional<int64_t> audioChannels, std::optional<int64_t> estimatedBitrateKbps, bool isHDR,
                     std::optional<int64_t> fileSizeBytes, bool isUnsupportedContainer);

  // Short container name shown to the user.
  const std::string& container() const { return container_; }
  // 0 or less when there is no known picture size.
  int64_t width() const { return width_; }
  int64_t height() const { return height_; }
  double frameRate() const { return frameRate_; }
  const std::optional<std::string>& videoCodec() const { return videoCodec_; }
  const std::optional<std::string>& audioCodec() const { return audioCodec_; }
  const std::optional<int64_t>& audioChannels() const { return audioChannels_; }
  const std::optional<int64_t>& estimatedBitrateKbps() const { return estimatedBitrateKbps_; }
  bool isHDR() const { return isHDR_; }
  const std::optional<int64_t>& fileSizeBytes() const { return fileSizeBytes_; }
  // The platform player cannot open the container directly.
  bool isUnsupportedContainer() const { return isUnsupportedContainer_; }

  // "4K", "1440p", "1080p" (each with " HDR" when HDR), "720p", else "<w>×<h>"; none without a picture size.
  // A class is reached when either dimension reaches it.
  std::optional<std::string> resolutionBadge() const;
  // "Mono", "Stereo", "5.1", "7.1", else "<n>ch"; none for an unknown or non-positive count.
  std::optional<std::string> audioChannelBadge() const;

  friend bool operator==(const MediaTechnicalInfo&, const MediaTechnicalInfo&) = default;

 private:
  std::string container_;
  int64_t width_;
  int64_t height_;
  double frameRate_;
  std::optional<std::string> videoCodec_;
  std::optional<std::string> audioCodec_;
  std::optional<int64_t> audioChannels_;
  std::optional<int64_t> estimatedBitrateKbps_;
  bool isHDR_;
  std::optional<int64_t> fileSizeBytes_;
  bool isUnsupportedContainer_;
};

}  // namespace strevio
