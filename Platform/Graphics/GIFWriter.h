#pragma once
// Animated GIF files in memory, written with giflib: a GIF89a screen of a fixed size, the NETSCAPE2.0
// loop extension, and per frame a graphics control block with its delay and a local palette. Frames
// are encoded as they are added, so a long animation is never held whole.
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Graphics/IndexedImage.h"

namespace platform {

class GIFWriter {
 public:
  // `loopCount` 0 loops endlessly. Throws GraphicsError(encodingFailed) when the encoder cannot start
  // (a side of 0 or beyond 65535).
  GIFWriter(uint32_t width, uint32_t height, uint16_t loopCount = 0);
  ~GIFWriter();
  GIFWriter(const GIFWriter&) = delete;
  GIFWriter& operator=(const GIFWriter&) = delete;

  // The delay is kept in hundredths of a second, rounded to the nearest (at most 655.35 s). Throws
  // GraphicsError(invalidImage) for an inconsistent frame or one of another size than the screen, or
  // an index beyond the palette; encodingFailed when giflib fails.
  void addFrame(const IndexedImage& frame, double delaySeconds);
  std::size_t frameCount() const;
  // The bytes encoded since the last call (the header and the frames added so far), so that a caller
  // can write the file as it grows; finish() then returns only the rest.
  std::vector<uint8_t> takeEncodedBytes();

  // Ends the file and returns its bytes. Throws GraphicsError(encodingFailed) without frames, after an
  // earlier failure, or when giflib fails. The writer can take no frame afterwards.
  std::vector<uint8_t> finish();

  // The delay field for a time: hundredths of a second, halves away from zero, within 0 ... 65535.
  static uint16_t delayHundredths(double seconds);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
