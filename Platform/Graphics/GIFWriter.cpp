/*
 * Drives a giflib encoder whose output callback appends to a byte vector in State. The constructor
 * writes the header and loop extension, addFrame appends one complete frame, and finish closes the
 * encoder and hands over what is left. takeEncodedBytes may drain the vector between these steps.
 * A failure while a frame is being written sets a flag that makes addFrame and finish throw from
 * then on.
 */
#include "Platform/Graphics/GIFWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Graphics/GraphicsError.h"

namespace platform {
namespace {

// Falls back to the bare number when giflib has no text for the code.
[[noreturn]] void encodingFailed(const std::string& what, int code) {
  const char* cause = GifErrorString(code);
  throw GraphicsError(GraphicsError::Reason::encodingFailed,
                      "GIF encoding failed (" + what + "): " + (cause ? cause : std::to_string(code)));
}

// UserData is the vector passed to EGifOpen. Exceptions stop here because they must not unwind
// through giflib's C code.
int appendOutput(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), bytes, bytes + length);
  } catch (...) {
    return 0;  // giflib reports a short write
  }
  return length;
}

}  // namespace

struct GIFWriter::State {
  GifFileType* gif = nullptr;
  // giflib holds this vector's address, so it must stay in place while the encoder is open.
  std::vector<uint8_t> bytes;
  uint32_t width = 0;
  uint32_t height = 0;
  std::size_t frames = 0;
  bool failed = false;
  bool finished = false;

  // Closing still writes through the callback; bytes is alive here because members are destroyed
  // after this body. This also cleans up when the constructor throws after opening.
  ~State() {
    if (gif) {
      int error = 0;
      EGifCloseFile(gif, &error);
    }
  }
};

GIFWriter::GIFWriter(uint32_t width, uint32_t height, uint16_t loopCount) : state_(std::make_unique<State>()) {
  // GIF stores the sides in 16-bit fields.
  if (width == 0 || height == 0 || width > 65535 || height > 65535) {
    throw GraphicsError(GraphicsError::Reason::encodingFailed, "A GIF's sides must be 1 ... 65535 pixels.");
  }
  state_->width = width;
  state_->height = height;
  int error = 0;
  state_->gif = EGifOpen(&state_->bytes, appendOutput, &error);
  if (!state_->gif) encodingFailed("open", error);
  // Must precede the screen descriptor, since that call writes the version stamp.
  EGifSetGifVersion(state_->gif, true);
  // No global palette is given, because each frame brings its own.
  if (EGifPutScreenDesc(state_->gif, static_cast<int>(width), static_cast<int>(height), 8, 0, nullptr) != GIF_OK) {
    encodingFailed("screen", state_->gif->Error);
  }
  const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The count goes low byte first: 300 becomes 44, 1.
  const GifByteType loop[] = {1, static_cast<GifByteType>(loopCount & 0xff), static_cast<GifByteType>(loopCount >> 8)};
  if (EGifPutExtensionLeader(state_->gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(state_->gif, sizeof application, application) != GIF_OK ||
      EGifPutExtensionBlock(state_->gif, sizeof loop, loop) != GIF_OK ||
      EGifPutExtensionTrailer(state_->gif) != GIF_OK) {
    encodingFailed("loop extension", state_->gif->Error);
  }
}

GIFWriter::~GIFWriter() = default;

uint16_t GIFWriter::delayHundredths(double seconds) {
  // NaN and both infinities give 0, as do negative times. The cap below is applied before the
  // cast, so 1000 seconds gives 65535 and does not wrap.
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  return static_cast<uint16_t>(std::min(65535.0, std::round(seconds * 100)));
}

void GIFWriter::addFrame(const IndexedImage& frame, double delaySeconds) {
  State& s = *state_;
  if (s.failed || s.finished) {
    throw GraphicsError(GraphicsError::Reason::encodingFailed, "The GIF encoder cannot take more frames.");
  }
  // These checks run before anything is written, so a rejected frame leaves the writer usable.
  if (!frame.isConsistent() || frame.width != s.width || frame.height != s.height) {
    throw GraphicsError(GraphicsError::Reason::invalidImage, "A GIF frame must fill the screen exactly.");
  }
  // 256 colours give 255, which still fits a byte where the count would not.
  const auto paletteSize = static_cast<uint8_t>(frame.palette.size() - 1);  // the largest valid index
  if (std::any_of(frame.indices.begin(), frame.indices.end(), [paletteSize](uint8_t i) { return i > paletteSize; })) {
    throw GraphicsError(GraphicsError::Reason::invalidImage, "A GIF frame refers past its palette.");
  }

  // GIF palettes come in powers of two from 2 entries; the rest is padded with black.
  int entries = 2;
  while (entries < static_cast<int>(frame.palette.size())) entries *= 2;
  // Five colours take eight entries; the check above ensures that no pixel uses the three added
  // ones.
  std::vector<GifColorType> colors(static_cast<std::size_t>(entries), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < frame.palette.size(); ++i) {
    colors[i] = GifColorType{frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]};
  }
  ColorMapObject* map = GifMakeMapObject(entries, colors.data());
  if (!map) throw GraphicsError(GraphicsError::Reason::encodingFailed, "GIF encoding failed: no memory.");

  GraphicsControlBlock control{};
  // Every frame covers the whole screen opaquely, so nothing has to be cleared between frames.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delayHundredths(delaySeconds);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);

  s.failed = true;  // until the frame is whole
  // The control block applies to the image that follows it, so it has to be written first.
  int status = EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension);
  if (status == GIF_OK) {
    status = EGifPutImageDesc(s.gif, 0, 0, static_cast<int>(s.width), static_cast<int>(s.height), false, map);
  }
  // giflib keeps its own copy of the map. Freeing ours before the status check avoids a leak when
  // encodingFailed throws.
  GifFreeMapObject(map);
  if (status != GIF_OK) encodingFailed("frame", s.gif->Error);
  // giflib reads exactly the given length from each row; the copy keeps its non-const pointer off our buffer.
  std::vector<GifPixelType> line(s.width);
  for (uint32_t y = 0; y < s.height; ++y) {
    const uint8_t* row = frame.indices.data() + static_cast<std::size_t>(y) * s.width;
    std::copy(row, row + s.width, line.begin());
    if (EGifPutLine(s.gif, line.data(), static_cast<int>(s.width)) != GIF_OK) encodingFailed("pixels", s.gif->Error);
  }
  s.failed = false;
  s.frames += 1;
}

std::size_t GIFWriter::frameCount() const { return state_->frames; }

std::vector<uint8_t> GIFWriter::takeEncodedBytes() {
  std::vector<uint8_t> taken;
  // Swapping empties the vector but keeps its address, so giflib goes on writing to the same
  // object.
  taken.swap(state_->bytes);
  return taken;
}

std::vector<uint8_t> GIFWriter::finish() {
  State& s = *state_;
  if (s.failed || s.finished || s.frames == 0) {
    throw GraphicsError(GraphicsError::Reason::encodingFailed, "Failed to finalize GIF file.");
  }
  s.finished = true;
  int error = 0;
  GifFileType* gif = s.gif;
  // Cleared before closing so that ~State cannot close the same handle again, even if the close
  // fails.
  s.gif = nullptr;
  if (EGifCloseFile(gif, &error) != GIF_OK) encodingFailed("close", error);
  // Closing appends the trailer, so the bytes may only be moved out after it.
  return std::move(s.bytes);
}

}  // namespace platform
