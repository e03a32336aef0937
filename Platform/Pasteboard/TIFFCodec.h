#pragma once
// TIFF files to and from pictures (libtiff), in memory, the way pictures reach the pasteboard. Decoding never
// throws: bytes that are no TIFF libtiff reads, or one whose size is not acceptable
// (GraphicsImage::sizeIsAcceptable), give nothing. libtiff's own messages are silenced.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Graphics/GraphicsImage.h"

namespace platform {

class TIFFCodec {
 public:
  // Any TIFF libtiff reads through its RGBA interface (first page only), oriented top left, with straight colour.
  static std::optional<GraphicsImage> decode(std::string_view bytes);
  // Uncompressed RGBA with unassociated alpha; nothing when the picture is not within GraphicsImage's limits or
  // the encoder fails.
  static std::optional<std::string> encode(const GraphicsImage& image);
};

}  // namespace platform
