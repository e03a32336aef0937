// Pictures on the pasteboard come from other programs: any bytes read as TIFF or PNG must give a
// picture or nothing. What decodes must survive PNG and back unchanged. Since no picture files are
// kept as seeds, the input also shapes a small picture of our own whose TIFF and PNG forms are then
// damaged at a place the input chooses, so the decoders see nearly valid files from the start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Pasteboard/TIFFCodec.h"

namespace {

using platform::GraphicsImage;
using platform::PNGCodec;
using platform::TIFFCodec;

void checkPNGRoundTrip(const GraphicsImage& picture) {
  if (!picture.isWithinLimits()) __builtin_trap();
  const auto png = PNGCodec::encode(picture);
  if (!png) __builtin_trap();
  const auto back = PNGCodec::decode(*png);
  if (!back || !(*back == picture)) __builtin_trap();
}

void decodeBoth(std::string_view bytes) {
  if (const auto tiff = TIFFCodec::decode(bytes)) checkPNGRoundTrip(*tiff);
  if (const auto png = PNGCodec::decode(bytes)) checkPNGRoundTrip(*png);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  decodeBoth(input);
  if (size < 6) return 0;
  const uint32_t width = 1 + data[0] % 16;
  const uint32_t height = 1 + data[1] % 16;
  std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  // Pixels repeat the input from its sixth byte on.
  const std::size_t span = size - 5;
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = data[5 + i % span];
  const auto picture = GraphicsImage::make(width, height, std::move(rgba));
  if (!picture) __builtin_trap();
  const uint16_t place = static_cast<uint16_t>(data[2] << 8 | data[3]);
  for (auto encoded : {TIFFCodec::encode(*picture), PNGCodec::encode(*picture)}) {
    if (!encoded || encoded->empty()) __builtin_trap();
    std::string damaged = *encoded;
    damaged[place % damaged.size()] = static_cast<char>(data[4]);
    if (data[5] & 1) damaged.resize(place % damaged.size() + 1);
    decodeBoth(damaged);
  }
  return 0;
}
