#include "Platform/Graphics/PNGCodec.h"

#include <png.h>

#include <cstring>

#include "Platform/Files/FileIO.h"
#include "Platform/Graphics/PNGCodecError.h"

namespace platform {

namespace {

png_image emptyImage() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  return image;
}

std::nullopt_t fail(png_image& image, std::string* failure, const std::string& cause) {
  png_image_free(&image);
  if (failure != nullptr) *failure = cause;
  return std::nullopt;
}

}  // namespace

std::optional<GraphicsImage> PNGCodec::decode(std::string_view bytes, std::string* failure) {
  png_image image = emptyImage();
  if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return fail(image, failure, image.message[0] ? image.message : "not a PNG image");
  }
  if (!GraphicsImage::sizeIsAcceptable(image.width, image.height)) {
    return fail(image, failure, "it is empty or too large");
  }
  image.format = PNG_FORMAT_RGBA;
  GraphicsImage picture{image.width, image.height, {}};
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    return fail(image, failure, image.message);
  }
  return picture;
}

GraphicsImage PNGCodec::readFile(const std::string& path) {
  const std::string bytes = FileIO::readFile(path);
  std::string failure;
  if (auto picture = decode(bytes, &failure)) return std::move(*picture);
  throw PNGCodecError(path, failure);
}

std::optional<std::string> PNGCodec::encode(const GraphicsImage& picture) {
  // The pixel count limit is for pictures read from outside; any picture made here is written.
  if (!picture.isConsistent() || picture.width > GraphicsImage::maxSide || picture.height > GraphicsImage::maxSide) {
    return std::nullopt;
  }
  png_image image = emptyImage();
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  // One pass into a buffer of the largest size the picture can take: asking the size first would encode twice.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.rgba.data(), 0, nullptr) || size == 0) {
    return fail(image, nullptr, "");
  }
  png_image_free(&image);
  out.resize(size);
  return out;
}

}  // namespace platform
