#pragma once
// PNG files read into RGBA bitmaps (libpng), any PNG colour type converted.
#include <stdexcept>
#include <string>
#include <string_view>

#include "Platform/Vision/RGBABitmap.h"

namespace platform {

class PNGImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace PNGImageReader {

// Pictures larger than this many pixels are refused rather than decoded into gigabytes.
inline constexpr std::size_t maximumPixels = 100'000'000;

// Throws PNGImageError naming the cause ("not a PNG image", "too large", libpng's message).
RGBABitmap decode(std::string_view bytes);
// Throws platform::FileError when the file cannot be read, PNGImageError as above.
RGBABitmap readFile(const std::string& path);

}  // namespace PNGImageReader
}  // namespace platform
