#include "StrevioCore/Engine/MediaFileProbe.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaHeaderReader.h"
#include "Platform/Text/AsciiText.h"

namespace strevio::SubtitleToolsAndMediaProbeEngine {
namespace {

// Rounds half away from zero to the given number of decimals.
double roundedTo(double value, double scale) { return std::round(value * scale) / scale; }

// A displayed dimension as a whole number of pixels, at least 1; nothing for a value no picture can
// have (not finite, or beyond the integer range).
std::optional<int64_t> pixelCount(double value) {
  double magnitude = std::round(std::fabs(value));
  if (!std::isfinite(magnitude) || magnitude > static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::nullopt;
  }
  return magnitude < 1 ? int64_t{1} : static_cast<int64_t>(magnitude);
}

void describeVideo(const platform::MediaTrack& video, MediaFileProbeReport& report) {
  if (video.naturalSize) {
    platform::MediaSize shown = video.preferredTransform.apply(*video.naturalSize);
    auto width = pixelCount(shown.width);
    auto height = pixelCount(shown.height);
    if (width && height) {
      report.width = width;
      report.height = height;
    }
  }
  if (std::isfinite(video.nominalFrameRate) && video.nominalFrameRate > 0) {
    report.nominalFrameRate = roundedTo(video.nominalFrameRate, 1000);
  }
  if (video.formatCode) report.videoCodecFourCC = fourCCToString(*video.formatCode);

  bool hdrTransfer = false;
  if (video.transferFunction) {
    const std::string transfer = platform::AsciiText::lowercased(*video.transferFunction);
    hdrTransfer = transfer.find("2084") != std::string::npos || transfer.find("hlg") != std::string::npos ||
                  transfer.find("pq") != std::string::npos;
  }
  report.isHDR = hdrTransfer || video.containsHDRVideo;
}

MediaFileProbeReport probeNow(const platform::Url& location) {
  MediaFileProbeReport report;
  const std::string path = platform::FilePaths::standardize(location.standardized().path());
  report.path = path;
  report.fileName = platform::FilePaths::lastComponent(path);

  platform::FileStatus status = platform::FileIO::status(path);
  // Only a path that names nothing is "not found"; a loop of links or a folder without search permission
  // fails when the file is opened, with its cause.
  if (!status.exists && (status.errorNumber == ENOENT || status.errorNumber == ENOTDIR || status.errorNumber == 0)) {
    throw MediaProbeError::fileNotFound(path);
  }
  report.fileSizeBytes = status.logicalSize > 0 ? status.logicalSize : 0;

  // MP4-family headers are read here without loading the media module, when that gives the same facts.
  std::optional<platform::MediaAsset> native = platform::MediaHeaderReader::read(path);
  platform::MediaAsset asset = native ? std::move(*native) : platform::MediaAsset::open(path);
  double duration = asset.durationSeconds().value_or(0);
  if (!std::isfinite(duration) || duration < 0) duration = 0;

  auto videos = asset.tracks(platform::MediaTrackKind::video);
  auto audios = asset.tracks(platform::MediaTrackKind::audio);
  auto subtitles = asset.tracks(platform::MediaTrackKind::subtitle);
  auto captions = asset.tracks(platform::MediaTrackKind::closedCaption);

  if (!videos.empty()) describeVideo(videos.front(), report);
  if (!audios.empty() && audios.front().audioFormat) {
    const platform::MediaAudioFormat& format = *audios.front().audioFormat;
    if (std::isfinite(format.sampleRate) && format.sampleRate > 0) report.audioSampleRateHz = format.sampleRate;
    if (format.channelsPerFrame != 0) report.audioChannelCount = format.channelsPerFrame;
  }
  if (duration > 0.01) {
    report.estimatedBitrateKbps = roundedTo(static_cast<double>(report.fileSizeBytes) * 8 / duration / 1000, 10);
  }
  report.durationSeconds = roundedTo(duration, 1000);
  report.videoTrackCount = static_cast<int64_t>(videos.size());
  report.audioTrackCount = static_cast<int64_t>(audios.size());
  report.subtitleTrackCount = static_cast<int64_t>(subtitles.size() + captions.size());
  return report;
}

}  // namespace

asio::awaitable<MediaFileProbeReport> probeMediaFile(platform::Url location) {
  // A named closure, moved in: g++ 12 destroys a temporary closure passed straight to a coroutine's
  // by-value parameter twice, freeing the captured URL twice.
  auto work = [location] { return probeNow(location); };
  co_return co_await platform::runOnWorker(std::move(work));
}

std::string fourCCToString(uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    auto byte = static_cast<unsigned char>((code >> shift) & 0xffu);
    if (byte >= 128) return {};
    text.push_back(static_cast<char>(byte));
  }
  auto isBlank = [](char ch) { return ch == ' ' || ch == '\t'; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace strevio::SubtitleToolsAndMediaProbeEngine
