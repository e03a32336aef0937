#pragma once
// Decodes a small picture of an image file's bytes (PNG, JPEG, WebP or GIF, told by their first bytes)
// through gdk-pixbuf, for thumbnails. The decode is bounded: too many bytes, a picture of too many
// pixels or a side beyond the graphics limits is refused as soon as its header is read, before the
// pixels are allocated, and the result is scaled down as it decodes. Never throws on bad content.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Graphics/GraphicsImage.h"

namespace platform {

class ImageThumbnailDecoder {
 public:
  enum class Format { png, jpeg, webp, gif };

  struct Limits {
    // The largest file taken; the feedback form's attachments are never larger.
    std::size_t maxBytes = 5'242'880;
    // The largest picture, in pixels of the file, that is decoded at all (a 6K screen is 20 megapixels).
    uint64_t maxSourcePixels = 25'000'000;
    // The box the result covers: it is scaled down to the smallest size that still fills the box
    // (never up), or to fit inside it when filling would take more than 16 boxes of pixels.
    uint32_t boxWidth = 224;
    uint32_t boxHeight = 136;
  };

  // The format the bytes start with; nothing for any other content.
  static std::optional<Format> sniff(std::string_view bytes);

  // The size a picture of that size is decoded at within the limits; nothing when it is refused.
  struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };
  static std::optional<Size> decodedSize(int64_t width, int64_t height, const Limits& limits);

  // The picture, within the limits; nothing when the bytes are not an image of the four formats, are
  // damaged, or exceed a limit.
  static std::optional<GraphicsImage> decode(std::string_view bytes, const Limits& limits);
  static std::optional<GraphicsImage> decode(std::string_view bytes) { return decode(bytes, Limits{}); }
};

}  // namespace platform
