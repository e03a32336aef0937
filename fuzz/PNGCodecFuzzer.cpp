// Damaged pictures decode to a consistent picture within the limits, with no cause given, or to nothing
// with a cause; decoding never throws. What decodes survives PNG and back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Graphics/PNGCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string failure;
  const auto picture =
      platform::PNGCodec::decode(std::string_view(reinterpret_cast<const char*>(data), size), &failure);
  if (!picture) {
    if (failure.empty()) __builtin_trap();
    return 0;
  }
  if (!picture->isWithinLimits() || !failure.empty()) __builtin_trap();
  const auto png = platform::PNGCodec::encode(*picture);
  if (!png) __builtin_trap();
  const auto back = platform::PNGCodec::decode(*png);
  if (!back || !(*back == *picture)) __builtin_trap();
  return 0;
}
