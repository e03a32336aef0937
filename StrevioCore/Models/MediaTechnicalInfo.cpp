/*
 * Holds measured media facts unchanged and derives two short labels from them. The labels are
 * computed on demand from the stored numbers, so nothing has to be kept in step with them, and a
 * missing or impossible measurement gives no label.
 */
#include "StrevioCore/Models/MediaTechnicalInfo.h"

#include <utility>

#include <fmt/format.h>

namespace strevio {

MediaTechnicalInfo::MediaTechnicalInfo(std::string container, int64_t width, int64_t height, double frameRate,
                                       std::optional<std::string> videoCodec, std::optional<std::string> audioCodec,
                                       std::optional<int64_t> audioChannels,
                                       std::optional<int64_t> estimatedBitrateKbps, bool isHDR,
                                       std::optional<int64_t> fileSizeBytes, bool isUnsupportedContainer)
    : container_(std::move(container)),
      width_(width),
      height_(height),
      frameRate_(frameRate),
      videoCodec_(std::move(videoCodec)),
      audioCodec_(std::move(audioCodec)),
      audioChannels_(audioChannels),
      estimatedBitrateKbps_(estimatedBitrateKbps),
      isHDR_(isHDR),
      fileSizeBytes_(fileSizeBytes),
      isUnsupportedContainer_(isUnsupportedContainer) {}

// The tests run from the largest class down and the first match wins, so their order matters.
// Either dimension is enough: a wide 1920 by 800 picture is 1080p by its width alone.
std::optional<std::string> MediaTechnicalInfo::resolutionBadge() const {
  const int64_t w = width_;
  const int64_t h = height_;
  if (w <= 0 || h <= 0) return std::nullopt;
  const char* hdr = isHDR_ ? " HDR" : "";
  if (w >= 3840 || h >= 2160) return fmt::format("4K{}", hdr);
  if (w >= 2560 || h >= 1440) return fmt::format("1440p{}", hdr);
  if (w >= 1920 || h >= 1080) return fmt::format("1080p{}", hdr);
  if (w >= 1280 || h >= 720) return std::string("720p");
  // The escaped bytes are the UTF-8 multiplication sign, so 640 by 480 gives "640×480".
  return fmt::format("{}\xC3\x97{}", w, h);
}

// Surround names count the low-frequency channel separately, so 6 channels read "5.1" and 8 read
// "7.1"; 3 channels fall through to "3ch".
std::optional<std::string> MediaTechnicalInfo::audioChannelBadge() const {
  if (!audioChannels_ || *audioChannels_ < 1) return std::nullopt;
  switch (*audioChannels_) {
    case 1:
      return std::string("Mono");
    case 2:
      return std::string("Stereo");
    case 6:
      return std::string("5.1");
    case 8:
      return std::string("7.1");
    default:
      return fmt::format("{}ch", *audioChannels_);
  }
}

}  // namespace strevio
