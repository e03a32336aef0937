/*
 * Decodes PNG data with libpng's simplified API in two steps: the header is read and its size
 * checked, then the pixels go into a buffer sized from it. Failures surface as PNGImageError.
 */
#include "Platform/Vision/PNGImageReader.h"

#include <png.h>

#include <cstring>

#include "Platform/Files/FileIO.h"

namespace platform::PNGImageReader {

RGBABitmap decode(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    const std::string message = image.message[0] ? image.message : "not a PNG image";
    png_image_free(&image);
    throw PNGImageError("The image could not be read: " + message);
  }
  // Checked before the resize below, since the header alone decides how much is allocated; the
  // cast keeps the product from wrapping at 32 bits.
  if (image.width == 0 || image.height == 0 || static_cast<std::size_t>(image.width) * image.height > maximumPixels) {
    png_image_free(&image);
    throw PNGImageError("The image could not be read: it is empty or too large");
  }
  // Must precede PNG_IMAGE_SIZE, which derives the buffer size from the format.
  image.format = PNG_FORMAT_RGBA;
  RGBABitmap bitmap;
  bitmap.width = static_cast<int>(image.width);
  bitmap.height = static_cast<int>(image.height);
  bitmap.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bitmap.pixels.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw PNGImageError("The image could not be read: " + message);
  }
  return bitmap;
}

RGBABitmap readFile(const std::string& path) {
  const std::string bytes = FileIO::readFile(path);
  try {
    // Only decoding errors gain the path here; those of FileIO pass through unchanged.
    return decode(bytes);
  } catch (const PNGImageError& error) {
    throw PNGImageError(std::string(error.what()) + " (" + path + ")");
  }
}

}  // namespace platform::PNGImageReader
