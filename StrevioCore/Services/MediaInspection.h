#pragma once
// The playback controller's measuring tools: what an opened media file is (duration, shown picture
// size, technical record), a stream summary from ffprobe for containers the player cannot open, a
// file's size, display names of four-character codes, and one frame rendered as PNG. Stateless; the
// asynchronous forms run on the worker pool and resume on the caller's executor.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Models/MediaTechnicalInfo.h"
#include "StrevioCore/Services/MediaInspectionError.h"

namespace strevio::MediaInspection {

struct InspectedAsset {
  double duration = 0;
  // The shown picture size (after the display matrix), whole pixels; 0 by 0 without video.
  int64_t width = 0;
  int64_t height = 0;
  MediaTechnicalInfo info{"",           0,    0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                          std::nullopt, false};
};

// Never fails: a file that cannot be opened, a remote address or a property that cannot be read takes
// its default. Only file URLs are opened.
asio::awaitable<InspectedAsset> inspectAsset(platform::Url url);
InspectedAsset inspectAssetNow(const platform::Url& url);

// The record for what an opened asset told: its duration (absent or not finite counts as 0), its
// tracks, the URL's container label and the file size. Sizes, rates and frame rates that are not
// finite or do not fit the integer range count as absent.
InspectedAsset describeAsset(std::optional<double> duration, const std::vector<platform::MediaTrack>& tracks,
                             const platform::Url& url, std::optional<int64_t> fileSize);

// The URL's path extension in upper case; without one, its scheme in upper case, else "STREAM".
std::string containerLabel(const platform::Url& url);

// kbit/s from the file size and the duration, rounded half away from zero; none when either is
// unknown, the duration is 1 s or less, or the result does not fit.
std::optional<int64_t> fallbackBitrateKbps(std::optional<int64_t> fileSize, double duration);

// Runs `ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,r_frame_rate -of json
// <path>` through the kit's process runner; nil on any failure.
asio::awaitable<std::optional<MediaTechnicalInfo>> probeWithFFprobe(platform::Url executable, platform::Url mediaURL);
std::optional<MediaTechnicalInfo> probeWithFFprobeNow(const platform::Url& executable, const platform::Url& mediaURL);
// The record built from ffprobe's standard output; nil when it is not a JSON object with a "streams" list.
std::optional<MediaTechnicalInfo> technicalInfoFromFFprobe(const std::string& output, const platform::Url& mediaURL);

// The logical size of a local file; nil for other URLs or an unreadable item.
std::optional<int64_t> fileSizeBytes(const platform::Url& url);

// The display name of a codec's four-character code ("HEVC", "H.264", "AAC", "Dolby Digital", ...);
// never empty.
std::string fourCCString(uint32_t code);

// The picture shown at `seconds` (negative counts as 0), exactly, with the display matrix applied, as
// PNG bytes, from local files only. Throws MediaInspectionError::frameCaptureFailed with the media
// layer's message, "Frames are captured from local files only." or "PNG encoding failed.".
asio::awaitable<std::vector<uint8_t>> renderFramePNG(platform::Url url, double seconds);
std::vector<uint8_t> renderFramePNGNow(const platform::Url& url, double seconds);

}  // namespace strevio::MediaInspection
