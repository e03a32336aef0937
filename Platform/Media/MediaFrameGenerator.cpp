/*
 * Renders one picture by opening the file, filling a request from the generator's settings and
 * letting the media module push pixel bytes into the frame through a callback. The size and time
 * arrive separately in the outcome, so the two are compared before the frame is returned.
 */
#include "Platform/Media/MediaFrameGenerator.h"

#include <cmath>
#include <limits>
#include <new>

#include "Platform/Media/MediaInputFile.h"

namespace platform {
namespace {

// A damaged file must not have one picture read a whole disk or take minutes.
constexpr uint64_t kFrameWorkBytes = uint64_t{512} << 20;
constexpr double kFrameWorkSeconds = 60;

// Running out of memory becomes a nonzero return, so the exception does not cross the module's
// callback boundary.
struct PixelSink {
  std::vector<uint8_t>* pixels = nullptr;
  static int32_t add(void* context, const uint8_t* bytes, uint64_t count) {
    auto* sink = static_cast<PixelSink*>(context);
    try {
      sink->pixels->insert(sink->pixels->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
      return 1;
    }
    return 0;
  }
};

// 0.5, NaN and sides too large for 32 bits all become 0, meaning no bound; 1920.7 becomes 1920.
// The range is checked first because converting an out-of-range double is undefined.
uint32_t bound(double side) {
  if (!std::isfinite(side) || side < 1) return 0;
  return side >= std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(side);
}

}  // namespace

MediaFrame MediaFrameGenerator::image(const std::string& path, double seconds) const {
  MediaInputFile file = MediaInputFile::open(path);
  MediaFrame frame;
  PixelSink sink{&frame.rgba};
  StrevioMediaFrameRequest request{};
  request.input = file.input(kFrameWorkBytes, kFrameWorkSeconds);
  request.seconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  request.toleranceBefore = requestedTimeToleranceBefore;
  request.toleranceAfter = requestedTimeToleranceAfter;
  request.maximumWidth = bound(maximumSize.width);
  request.maximumHeight = bound(maximumSize.height);
  request.appliesTransform = appliesPreferredTrackTransform ? 1 : 0;
  // The sink and the frame it fills are locals, so they stay valid throughout the renderFrame
  // call.
  request.pixelContext = &sink;
  request.addPixels = PixelSink::add;
  StrevioMediaOutcome outcome{};
  int32_t status = file.module().renderFrame(&request, &outcome);
  if (status != STREVIO_MEDIA_OK) file.fail(status, outcome.cause);
  frame.width = outcome.width;
  frame.height = outcome.height;
  frame.seconds = outcome.frameSeconds;
  // A 1920 by 1080 picture must have brought 8294400 bytes. Widening before multiplying avoids
  // 32-bit overflow.
  if (frame.rgba.size() != static_cast<std::size_t>(frame.width) * frame.height * 4) {
    file.fail(STREVIO_MEDIA_DECODE_FAILED, "the picture came back incomplete");
  }
  return frame;
}

}  // namespace platform
