// Damaged pictures decode to a bitmap or fail with PNGImageError, never anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Vision/PNGImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const platform::RGBABitmap bitmap =
        platform::PNGImageReader::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 4) __builtin_trap();
  } catch (const platform::PNGImageError&) {
  }
  return 0;
}
