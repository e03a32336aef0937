#pragma once
// What an animated GIF export asks of its source: the range, the frame rate, how many frames at which
// times, each frame's delay and the largest side of a frame.
#include <cmath>
#include <cstdint>

namespace strevio {

struct MediaExportGIFPlan {
  static constexpr double kMinimumRangeSeconds = 0.1;
  static constexpr double kLongestSeconds = 12;
  static constexpr double kSlowestFramesPerSecond = 4;
  static constexpr double kFastestFramesPerSecond = 15;
  static constexpr int64_t kFewestFrames = 2;
  static constexpr double kFrameTimeToleranceSeconds = 0.08;

  double startSeconds = 0;     // at least 0
  double durationSeconds = 0;  // at most 12
  double framesPerSecond = kSlowestFramesPerSecond;
  int64_t frameCount = kFewestFrames;
  // The largest side of a frame in pixels; 0 is no limit.
  double maximumDimension = 0;

  // Throws MediaExportError::invalidRange unless both times are finite and the end lies more than
  // 0.1 s after the start. The start is clamped to 0 and the length cut to 12 s; the rate is clamped
  // to 4 ... 15 (not a number: 4); the count is the nearest whole number of rate × length, at least 2.
  // A largest side of 0, negative or not finite means no limit (the frame generator's zero bound),
  // and a positive one below a pixel is one pixel.
  static MediaExportGIFPlan make(double startSeconds, double endSeconds, double framesPerSecond,
                                 double maximumDimension);

  double frameTime(int64_t index) const { return startSeconds + static_cast<double>(index) / framesPerSecond; }
  double frameDelaySeconds() const { return 1.0 / framesPerSecond; }
  // The delay of the frame written in place `index`, in the GIF's hundredths of a second: each ends where
  // the exact frame times put it, so that the rounding of one frame is made up by the next and the whole
  // animation lasts its duration (15 per second: 7, 7, 6, 7, 7, 6 ... hundredths, not 7 each).
  double frameDelaySeconds(int64_t index) const {
    const auto hundredthsAt = [this](int64_t frame) {
      return std::round(static_cast<double>(frame) * 100.0 / framesPerSecond);
    };
    return (hundredthsAt(index + 1) - hundredthsAt(index)) / 100.0;
  }
};

}  // namespace strevio
