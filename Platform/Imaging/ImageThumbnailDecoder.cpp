/*
 * Turns the bytes of an image file into a small RGBA picture. The first bytes choose the loader,
 * which is fed in chunks; once it knows the picture's size it calls back, and the callback either
 * sets a reduced decode size or marks the load as refused. The two sides share a context on the
 * stack of decode(), which must outlive the loader's signals. A finished pixbuf is scaled again if
 * it is still too large, then copied, so the result does not depend on the loader.
 */
#include "Platform/Imaging/ImageThumbnailDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace platform {

namespace {

// Written in pieces, so that a refusal in the header stops the loader before it reads the rest.
constexpr std::size_t kChunk = 64 * 1024;

// Naming the type holds the loader to the format that was sniffed, instead of letting gdk-pixbuf
// detect one itself. The last return is reached only by a value outside the enum.
const char* loaderType(ImageThumbnailDecoder::Format format) {
  switch (format) {
    case ImageThumbnailDecoder::Format::png:
      return "png";
    case ImageThumbnailDecoder::Format::jpeg:
      return "jpeg";
    case ImageThumbnailDecoder::Format::webp:
      return "webp";
    case ImageThumbnailDecoder::Format::gif:
      return "gif";
  }
  return "png";
}

// Carries the limits into the size callback and its verdict back out. The limits are borrowed from
// the caller of decode().
struct LoadContext {
  const ImageThumbnailDecoder::Limits* limits = nullptr;
  bool refused = false;
  bool prepared = false;
  ImageThumbnailDecoder::Format format = ImageThumbnailDecoder::Format::png;
  ImageThumbnailDecoder::Size target;
};

// Runs inside a write or the close of the loader, as soon as the dimensions are known, so the
// flags it sets are seen by the code after that call.
void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* context = static_cast<LoadContext*>(data);
  context->prepared = true;
  const auto size = ImageThumbnailDecoder::decodedSize(width, height, *context->limits);
  if (!size) {
    context->refused = true;
    // A size of zero makes the PNG, JPEG and GIF loaders stop with an error before they allocate the
    // picture; the WebP loader ignores it but scales in the decoder, so one pixel costs nothing there.
    const int side = context->format == ImageThumbnailDecoder::Format::webp ? 1 : 0;
    gdk_pixbuf_loader_set_size(loader, side, side);
    return;
  }
  context->target = *size;
  gdk_pixbuf_loader_set_size(loader, static_cast<int>(size->width), static_cast<int>(size->height));
}

// Copies a pixbuf of 8-bit RGB or RGBA samples into a picture of its own.
std::optional<GraphicsImage> toImage(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return std::nullopt;
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (width <= 0 || height <= 0 || !GraphicsImage::sizeIsAcceptable(width, height)) return std::nullopt;
  // The copy below steps by the channel count, so any layout other than plain RGB or RGBA is
  // turned away.
  if (channels != (alpha ? 4 : 3)) return std::nullopt;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  if (!pixels || stride < width * channels) return std::nullopt;
  // The cast comes first so that the product is computed as size_t and not as int.
  std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride because they may be padded: five RGB pixels take 15 bytes, but the
    // next row may start at byte 16.
    const guint8* row = pixels + static_cast<std::size_t>(y) * stride;
    uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      out[x * 4 + 0] = row[x * channels + 0];
      out[x * 4 + 1] = row[x * channels + 1];
      out[x * 4 + 2] = row[x * channels + 2];
      out[x * 4 + 3] = alpha ? row[x * channels + 3] : 255;
    }
  }
  return GraphicsImage::make(static_cast<uint32_t>(width), static_cast<uint32_t>(height), std::move(rgba));
}

}  // namespace

std::optional<ImageThumbnailDecoder::Format> ImageThumbnailDecoder::sniff(std::string_view bytes) {
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return Format::png;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3)) return Format::jpeg;
  if (bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a")) return Format::gif;
  // Bytes 4 to 7 of a RIFF file hold its length, which varies, so they are skipped.
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return Format::webp;
  return std::nullopt;
}

// With the default 224 by 136 box, 4000 x 3000 gives max(0.056, 0.0453) = 0.056 and so 224 x 168.
// A 10000 x 100 picture with acceptable sides gets scale 1, but its 1,000,000 pixels exceed 16
// boxes (487,424), so it is fitted at 0.0224 to 224 x 2.
std::optional<ImageThumbnailDecoder::Size> ImageThumbnailDecoder::decodedSize(int64_t width, int64_t height,
                                                                              const Limits& limits) {
  if (width <= 0 || height <= 0 || limits.boxWidth == 0 || limits.boxHeight == 0) return std::nullopt;
  if (!GraphicsImage::sizeIsAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return std::nullopt;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > limits.maxSourcePixels) return std::nullopt;
  const double w = static_cast<double>(width);
  const double h = static_cast<double>(height);
  const double boxW = limits.boxWidth;
  const double boxH = limits.boxHeight;
  double scale = std::min(1.0, std::max(boxW / w, boxH / h));
  // A very long, thin picture would stay huge when it fills the box; it is fitted inside instead.
  if (std::ceil(w * scale) * std::ceil(h * scale) > 16.0 * boxW * boxH)
    scale = std::min(1.0, std::min(boxW / w, boxH / h));
  // Rounding could bring the short side of a thin picture to 0, so each side is kept at 1 or more.
  const auto side = [](double value) { return static_cast<uint32_t>(std::max(1.0, std::round(value))); };
  return Size{side(w * scale), side(h * scale)};
}

std::optional<GraphicsImage> ImageThumbnailDecoder::decode(std::string_view bytes, const Limits& limits) {
  if (bytes.empty() || bytes.size() > limits.maxBytes) return std::nullopt;
  const auto format = sniff(bytes);
  if (!format) return std::nullopt;

  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(loaderType(*format), nullptr);
  // Null when gdk-pixbuf has no loader for the type, as when its WebP module is not installed.
  if (!loader) return std::nullopt;
  LoadContext context;
  context.limits = &limits;
  context.format = *format;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &context);

  bool failed = false;
  // The callback can set the refusal during a write, which ends the loop before the next chunk
  // even if that write reported success.
  for (std::size_t offset = 0; offset < bytes.size() && !context.refused; offset += kChunk) {
    const std::size_t length = std::min(kChunk, bytes.size() - offset);
    if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + offset), length, nullptr)) {
      failed = true;
      break;
    }
  }
  // Closing ends the decode whatever happened; its complaint about a stopped or damaged file is not needed.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  std::optional<GraphicsImage> image;
  // Without the size callback the target would still be 0 x 0, so a load that never reached it
  // gives no picture.
  if (!failed && closed && !context.refused && context.prepared) {
    // This pixbuf belongs to the loader and is not released here; it must be copied before the
    // loader is. The scaled one below is owned here and has its own unref.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
      const int width = gdk_pixbuf_get_width(pixbuf);
      const int height = gdk_pixbuf_get_height(pixbuf);
      // Scaling happens only when a side is larger than the target; a smaller frame is kept as it
      // is, never enlarged.
      const auto target = context.target;
      // Loaders of animations may hand the first frame over at the file's size.
      if (width > 0 && height > 0 &&
          (static_cast<uint32_t>(width) > target.width || static_cast<uint32_t>(height) > target.height)) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, static_cast<int>(target.width),
                                                    static_cast<int>(target.height), GDK_INTERP_BILINEAR);
        if (scaled) {
          image = toImage(scaled);
          g_object_unref(scaled);
        }
      } else {
        image = toImage(pixbuf);
      }
    }
  }
  g_object_unref(loader);
  return image;
}

}  // namespace platform
