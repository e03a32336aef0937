// Arbitrary bytes through the thumbnail decoder, under small caps so that runs stay fast: whatever it
// gives back is a consistent picture no larger than the caps allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Imaging/ImageThumbnailDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  platform::ImageThumbnailDecoder::Limits limits;
  limits.maxSourcePixels = 4'000'000;
  limits.boxWidth = 64;
  limits.boxHeight = 40;
  const auto image = platform::ImageThumbnailDecoder::decode(input, limits);
  if (!image) return 0;
  if (!image->isWithinLimits()) std::abort();
  if (static_cast<uint64_t>(image->width) * image->height > 16ull * 64 * 40) std::abort();
  return 0;
}
