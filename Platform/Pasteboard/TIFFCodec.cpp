/*
 * Converts between TIFF bytes and RGBA pictures by giving libtiff a growable string in place of a
 * file. Both directions go through one open helper, which hands libtiff the read, write, seek and
 * size callbacks with a MemoryFile as their shared state. Decoding checks the size, lets libtiff
 * render to packed pixels, then undoes the alpha premultiplication. Encoding sets the tags, writes
 * row by row and takes the bytes only after the handle is closed. The MemoryFile lives on the
 * caller's stack and must outlast the TIFF handle.
 */
#include "Platform/Pasteboard/TIFFCodec.h"

#include <algorithm>
#include <cstring>

#include <tiffio.h>

namespace platform {

namespace {

// The bytes libtiff reads or writes, as a file in memory.
struct MemoryFile {
  std::string bytes;
  // May lie past the end of the bytes after a seek; a read there gives 0 and a write fills the gap
  // with zeros.
  uint64_t offset = 0;
};

tmsize_t memoryRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size <= 0 || file->offset >= file->bytes.size()) return 0;
  // A read near the end is shortened: with 10 bytes, offset 8 and size 4, it copies 2.
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(size), file->bytes.size() - file->offset);
  std::memcpy(buffer, file->bytes.data() + file->offset, count);
  file->offset += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t memoryWrite(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size <= 0) return 0;
  const uint64_t end = file->offset + static_cast<uint64_t>(size);
  // Grows only, so rewriting earlier bytes, such as the header's directory offset, keeps
  // everything after them.
  if (end > file->bytes.size()) file->bytes.resize(end);
  std::memcpy(file->bytes.data() + file->offset, buffer, static_cast<std::size_t>(size));
  file->offset = end;
  return size;
}

toff_t memorySeek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = file->offset;
  else if (whence == SEEK_END) base = file->bytes.size();
  else if (whence != SEEK_SET) return static_cast<toff_t>(-1);
  // libtiff passes offsets as unsigned values; a seek before the start wraps and is refused here.
  const uint64_t target = base + offset;
  if (target < base && whence != SEEK_SET) return static_cast<toff_t>(-1);
  // Caps positions at 2^40, so an absurd offset fails before a later write could try to resize to
  // it. A refused seek leaves the offset as it was.
  if (target > (uint64_t{1} << 40)) return static_cast<toff_t>(-1);
  file->offset = target;
  return target;
}

// Nothing to release: the caller owns the MemoryFile, and its bytes must survive TIFFClose.
int memoryClose(thandle_t) { return 0; }
toff_t memorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// Returning 0 says that mapping is unavailable, so libtiff uses the read callback.
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

// A nonzero result marks the message as handled, which keeps libtiff from passing it on to its
// global handlers.
int silence(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff with its messages going nowhere, on the given memory file.
TIFF* openMemoryTIFF(MemoryFile& file, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, silence, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, silence, nullptr);
  // Bounds any one libtiff allocation to four bytes per pixel of the largest picture, plus 4096
  // bytes.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(GraphicsImage::maxPixelCount * 4 + 4096));
  TIFF* tiff = TIFFClientOpenExt("memory", mode, &file, memoryRead, memoryWrite, memorySeek, memoryClose, memorySize,
                                 noMap, noUnmap, options);
  // libtiff copies the settings while opening, so the options can go whether or not the open
  // succeeded.
  TIFFOpenOptionsFree(options);
  return tiff;
}

}  // namespace

std::optional<GraphicsImage> TIFFCodec::decode(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  MemoryFile file{std::string(bytes), 0};
  // "m": never map the file; the bytes are already in memory.
  TIFF* tiff = openMemoryTIFF(file, "rm");
  if (tiff == nullptr) return std::nullopt;
  uint32_t width = 0;
  uint32_t height = 0;
  std::optional<GraphicsImage> result;
  char message[1024] = "";
  // The size is checked before the raster is allocated, so the header's claimed dimensions cannot
  // force a huge allocation.
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 1 &&
      GraphicsImage::sizeIsAcceptable(width, height) && TIFFRGBAImageOK(tiff, message) == 1) {
    std::vector<uint32_t> raster(static_cast<std::size_t>(width) * height);
    // The final 0 tells libtiff to carry on after read errors instead of stopping at the first.
    if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 1) {
      std::vector<uint8_t> rgba(raster.size() * 4);
      for (std::size_t i = 0; i < raster.size(); ++i) {
        const uint32_t pixel = raster[i];
        const uint32_t a = TIFFGetA(pixel);
        uint32_t r = TIFFGetR(pixel);
        uint32_t g = TIFFGetG(pixel);
        uint32_t b = TIFFGetB(pixel);
        // The RGBA interface gives premultiplied colour; PNG keeps straight colour.
        if (a != 0 && a != 255) {
          // Divides by alpha, with a / 2 added for rounding: r = 64 at a = 128 gives (16320 + 64)
          // / 128 = 128. The cap handles colour above its alpha, as r = 200 at a = 100 would give
          // 510.
          r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
          g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
          b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        rgba[i * 4] = static_cast<uint8_t>(r);
        rgba[i * 4 + 1] = static_cast<uint8_t>(g);
        rgba[i * 4 + 2] = static_cast<uint8_t>(b);
        rgba[i * 4 + 3] = static_cast<uint8_t>(a);
      }
      result = GraphicsImage::make(width, height, std::move(rgba));
    }
  }
  TIFFClose(tiff);
  return result;
}

std::optional<std::string> TIFFCodec::encode(const GraphicsImage& image) {
  if (!image.isWithinLimits()) return std::nullopt;
  MemoryFile file;
  TIFF* tiff = openMemoryTIFF(file, "w");
  if (tiff == nullptr) return std::nullopt;
  const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  // The chain stops at the first refused tag; ok then skips the row loop, but the handle is still
  // closed below.
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width) == 1 &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height) == 1 &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) == 1 && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra) == 1 &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, image.height) == 1;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; ok && y < image.height; ++y) {
    // libtiff takes a non-const buffer, so each row is copied out of the const image first.
    std::memcpy(row.data(), image.rgba.data() + y * rowBytes, rowBytes);
    ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
  }
  // Closing flushes pending data and writes the directory, so file.bytes is complete only after
  // this.
  TIFFClose(tiff);
  if (!ok) return std::nullopt;
  return std::move(file.bytes);
}

}  // namespace platform
