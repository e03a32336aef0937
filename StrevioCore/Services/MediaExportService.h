#pragma once
// Files made from the media the player shows: a lossless clip of an A–B range, the audio track as
// M4A, a looping animated GIF of a short range, and a titled storyboard sheet of evenly spaced frames
// as PNG. Stateless; the asynchronous forms run the work (media decoding, the ffmpeg fallback) on
// the worker pool and resume on the caller's executor; cancelling the caller does not stop a running
// ffmpeg. Each returns the output address it was given.
//
// Outputs are written through a temporary file in the output's folder that is renamed over the output
// only when it is whole: an earlier file at the output stays as it was until then, and a failed export
// never leaves a part of a file behind. An output that is the source itself (the same file through
// any path or link) is refused with exportFailed before anything is read or written. A file that
// cannot be written fails with exportFailed naming the output and the system's cause ("Could not
// write '/path/clip.mp4': No space left on device").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "Platform/Url/Url.h"
#include "StrevioCore/Services/MediaExportError.h"

namespace strevio::MediaExportService {

inline constexpr double kMinimumRangeSeconds = 0.1;

// The clip of the range with the source's own packets (MP4, else MOV when MP4 cannot hold the
// streams). Throws invalidRange unless both times are finite and the end lies more than 0.1 s after
// the start (nothing is touched then). When the media layer cannot copy this source and an ffmpeg
// address was given for a local source, ffmpeg copies the streams instead (exportFailed with the last
// lines of its error output when it fails or writes nothing; its launch error passes through
// unchanged); without one, exportUnavailable.
asio::awaitable<platform::Url> exportLosslessClip(platform::Url sourceURL, double startSeconds, double endSeconds,
                                                  platform::Url outputURL, std::optional<platform::Url> ffmpegURL);
platform::Url exportLosslessClipNow(const platform::Url& sourceURL, double startSeconds, double endSeconds,
                                    const platform::Url& outputURL, const std::optional<platform::Url>& ffmpegURL);

// The first audio track as AAC in M4A, over the range when its end lies more than 0.1 s after its
// start, else whole. exportUnavailable when the source's format or tracks leave nothing to export;
// exportFailed with the cause otherwise.
asio::awaitable<platform::Url> extractAudioM4A(platform::Url sourceURL, platform::Url outputURL,
                                               std::optional<std::pair<double, double>> timeRange);
platform::Url extractAudioM4ANow(const platform::Url& sourceURL, const platform::Url& outputURL,
                                 const std::optional<std::pair<double, double>>& timeRange);

// An endlessly looping GIF (see MediaExportGIFPlan for the range, rate and frame rules) whose frames
// are reduced to 256 colours each with dithering, each delay carrying the rounding of the one before.
// Frames that cannot be decoded are left out; noFramesExtracted when none can.
asio::awaitable<platform::Url> exportAnimatedGIF(platform::Url sourceURL, double startSeconds, double endSeconds,
                                                 platform::Url outputURL, double fps, double maxDimension);
platform::Url exportAnimatedGIFNow(const platform::Url& sourceURL, double startSeconds, double endSeconds,
                                   const platform::Url& outputURL, double fps, double maxDimension);

// The storyboard sheet (see MediaExportContactSheetLayout): title, subtitle, and the frames in
// rounded tiles with their time in a badge. invalidRange when the media's duration is unknown or not
// above 0.2 s; a source that cannot be opened throws the media layer's error and a failed write the
// file error, unchanged. The output is replaced only when the sheet is complete.
asio::awaitable<platform::Url> exportContactSheetPNG(platform::Url sourceURL, std::string title, int64_t columns,
                                                     int64_t rows, platform::Url outputURL);
platform::Url exportContactSheetPNGNow(const platform::Url& sourceURL, const std::string& title, int64_t columns,
                                       int64_t rows, const platform::Url& outputURL);

// The arguments of the ffmpeg fallback: -hide_banner -v error -y -ss <start> -t <duration> -i <source> -c copy
// -movflags +faststart <output>, times "%.3f" in the C locale, the start clamped to 0.
std::vector<std::string> ffmpegClipArguments(const std::string& sourcePath, double startSeconds, double endSeconds,
                                             const std::string& outputPath);

// The stream-copy step of the clip export, replaceable so that tests can make it refuse: it writes the
// clip of [start, end] (start already clamped to 0) to the output path or throws.
using ClipPassthrough =
    std::function<void(const std::string& sourcePath, const std::string& outputPath, double start, double end)>;
// nullopt restores the media layer's exporter.
void replaceClipPassthrough(std::optional<ClipPassthrough> passthrough);

}  // namespace strevio::MediaExportService
