#include "Platform/Graphics/PNGCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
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

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// libpng reports errors by a long jump back here; this frame holds nothing that needs destroying.
bool writeRows(png_structp png, png_infop info, const GraphicsImage& picture, std::string* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, appendBytes, flushNothing);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // At zlib's default level, with every filter tried on every row, compressing took two thirds of exporting an
  // emblem; a fast level with the one filter that suits drawn pictures and gradients takes a third of the time
  // for somewhat larger files.
  png_set_compression_level(png, 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
  for (uint32_t y = 0; y < picture.height; ++y)
    png_write_row(png, const_cast<png_bytep>(picture.rgba.data() + static_cast<std::size_t>(y) * stride));
  png_write_end(png, nullptr);
  return true;
}

void ignoreWarning(png_structp, png_const_charp) {}

[[noreturn]] void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

std::optional<std::string> PNGCodec::encode(const GraphicsImage& picture) {
  // The pixel count limit is for pictures read from outside; any picture made here is written.
  if (!picture.isConsistent() || picture.width == 0 || picture.height == 0 || picture.width > GraphicsImage::maxSide ||
      picture.height > GraphicsImage::maxSide) {
    return std::nullopt;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(picture.width) * picture.height + 1024);
  const bool written = writeRows(png, info, picture, &out);
  png_destroy_write_struct(&png, &info);
  if (!written || out.empty()) return std::nullopt;
  return out;
}

}  // namespace platform
