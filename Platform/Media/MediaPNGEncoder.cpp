#include "Platform/Media/MediaPNGEncoder.h"

#include <new>
#include <string>

#include "Platform/Media/MediaModule.h"

namespace platform {
namespace {

int32_t addBytes(void* context, const uint8_t* bytes, uint64_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  try {
    out->insert(out->end(), bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

}  // namespace

std::optional<std::vector<uint8_t>> MediaPNGEncoder::encode(const MediaFrame& frame) {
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
  request.addPNG = addBytes;
  StrevioMediaOutcome outcome{};
  if (module->encodePNG(&request, &outcome) != STREVIO_MEDIA_OK || png.empty()) return std::nullopt;
  return png;
}

}  // namespace platform
