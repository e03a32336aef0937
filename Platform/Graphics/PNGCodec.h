#pragma once
// PNG files to and from pictures (libpng's simplified interface); any PNG colour type is converted to RGBA.
// Decoding reads from memory and never throws: bytes that are no PNG, or one whose size is not acceptable
// (GraphicsImage::sizeIsAcceptable), give nothing. libpng's own messages are kept, not printed.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Graphics/GraphicsImage.h"

namespace platform {

class PNGCodec {
 public:
  // failure, when given, receives the cause: "not a PNG image", "it is empty or too large", or libpng's message.
  static std::optional<GraphicsImage> decode(std::string_view bytes, std::string* failure = nullptr);
  // Throws FileError when the file cannot be read, PNGCodecError naming it and the cause when it holds no picture.
  static GraphicsImage readFile(const std::string& path);
  // Nothing when the picture is not consistent, has a side above GraphicsImage::maxSide, or the encoder fails.
  static std::optional<std::string> encode(const GraphicsImage& image);
};

}  // namespace platform
