/*
 * Passes a picture's RGBA pixels to the module's PNG entry point and collects the bytes it sends
 * back; each failure ends as an empty optional, without its reason.
 */
#include "Platform/Media/MediaPNGEncoder.h"

#include <string>

#include "Platform/Media/MediaModule.h"

namespace platform {
std::optional<std::vector<uint8_t>> MediaPNGEncoder::encode(const MediaFrame& frame) {
  // The request carries no buffer length, so the size must match here: 2 by 3 pixels need exactly
  // 24 bytes.
  if (frame.width == 0 || frame.height == 0 ||
      frame.rgba.size() != static_cast<std::size_t>(frame.width) * frame.height * 4) {
    return std::nullopt;
  }
  std::string failure;
  const StrevioMediaTable* module = MediaModule::table(failure);
  if (module == nullptr) return std::nullopt;
  std::vector<uint8_t> png;
  StrevioMediaPNGRequest request{};
  request.rgba = frame.rgba.data();
  request.width = frame.width;
  request.height = frame.height;
  request.pngContext = &png;
  request.addPNG = MediaModule::appendBytes;
  StrevioMediaOutcome outcome{};
  if (module->encodePNG(&request, &outcome) != STREVIO_MEDIA_OK || png.empty()) return std::nullopt;
  return png;
}

}  // namespace platform
