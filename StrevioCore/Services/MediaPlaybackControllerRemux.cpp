// The controller's lossless remux: ffmpeg turns a container the player cannot open into an M4A or a
// fast-start MP4, copying the video when MP4 carries its codec and re-encoding it otherwise (hardware
// H.264 first, then libx264), and copies the first four text subtitle streams out to SRT.
//
// Every tool run blocks a worker thread until the tool exits (no time limit, no cancellation) while
// the calling task waits on the main queue; the runs of one call follow one another. The work folder
// sits under the per-user temporary root: a fixed folder in the shared /tmp could be made in advance by
// another user, who could then read or swap the outputs.
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Models/MediaFormatCatalog.h"
#include "StrevioCore/Services/MediaInspection.h"
#include "StrevioCore/Services/MediaPlaybackController.h"
#include "TarnKit/System/TarnProcessRunner.h"

namespace strevio {

namespace {

constexpr std::string_view kWorkFolderName = "StrevioRemux";
constexpr std::size_t kMaxExtractedSubtitles = 4;

using Arguments = std::vector<std::string>;

Arguments audioOnlyArguments(const std::string& input, const std::string& output) {
  return {"-hide_banner", "-v",   "error", "-y",   "-i",   input,       "-vn",        "-map",
          "0:a:0?",       "-c:a", "aac",   "-b:a", "256k", "-movflags", "+faststart", output};
}

Arguments copyTierArguments(const std::string& input, const std::string& output) {
  return {"-hide_banner", "-v",   "error", "-y",  "-i",   input,  "-map",      "0:v:0?",     "-map", "0:a?",
          "-c:v",         "copy", "-c:a",  "aac", "-b:a", "192k", "-movflags", "+faststart", output};
}

Arguments hardwareTierArguments(const std::string& input, const std::string& output) {
  return {"-hide_banner", "-v",     "error",    "-y",      "-i",        input,
          "-map",         "0:v:0?", "-map",     "0:a?",    "-c:v",      "h264_videotoolbox",
          "-q:v",         "65",     "-pix_fmt", "yuv420p", "-tag:v",    "avc1",
          "-c:a",         "aac",    "-b:a",     "192k",    "-movflags", "+faststart",
          output};
}

Arguments softwareTierArguments(const std::string& input, const std::string& output) {
  return {"-hide_banner", "-v",   "error",   "-y",      "-i",        input,        "-map", "0:v:0?",   "-map",
          "0:a?",         "-c:v", "libx264", "-preset", "veryfast",  "-crf",       "21",   "-pix_fmt", "yuv420p",
          "-c:a",         "aac",  "-b:a",    "192k",    "-movflags", "+faststart", output};
}

Arguments subtitleArguments(const std::string& input, int64_t streamIndex, const std::string& output) {
  return {"-hide_banner", "-v",  "error", "-y", "-i", input, "-map", "0:" + std::to_string(streamIndex),
          "-c:s",         "srt", output};
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

struct ConversionRun {
  bool succeeded = false;
  std::string errorText;
};

// ffmpeg runs with errors only; the last of them say why it stopped.
constexpr std::size_t kToolErrorLines = 4;

// Throws what the runner throws (a tool that cannot start); a failed conversion is a result, and
// what it wrote of its output (a full disk, a tier that gave up halfway) is removed.
ConversionRun runConversionNow(const platform::Url& ffmpeg, const Arguments& arguments, const std::string& output) {
  tarn::TarnProcessResult result;
  try {
    result = tarn::TarnProcessRunner::run(ffmpeg, arguments, std::nullopt, std::nullopt, true);
  } catch (...) {
    ::unlink(output.c_str());
    throw;
  }
  const bool succeeded = result.exitCode == 0 && fileExists(output);
  if (!succeeded) ::unlink(output.c_str());
  return {succeeded, result.stderrTail(kToolErrorLines)};
}

asio::awaitable<ConversionRun> runConversion(platform::Url ffmpeg, Arguments arguments, std::string output) {
  auto work = [ffmpeg = std::move(ffmpeg), arguments = std::move(arguments), output = std::move(output)] {
    return runConversionNow(ffmpeg, arguments, output);
  };
  co_return co_await platform::runOnWorker(std::move(work));
}

// The track read back from one stream's SRT copy; none when the copy cannot be made or read, or holds
// no cue.
std::optional<SubtitleTrack> extractSubtitleNow(const platform::Url& ffmpeg, const std::string& input,
                                                const ProbedSubtitleStream& stream, const std::string& output) {
  try {
    const tarn::TarnProcessResult result = tarn::TarnProcessRunner::run(
        ffmpeg, subtitleArguments(input, stream.streamIndex, output), std::nullopt, std::nullopt, true);
    if (result.exitCode != 0) {
      ::unlink(output.c_str());
      return std::nullopt;
    }
    SubtitleTrack track = SubtitleParser::parseFile(platform::Url::fileURL(output));
    if (track.cues.empty()) return std::nullopt;
    track.name = stream.title ? *stream.title : platform::UnicodeText::uppercased(stream.language);
    track.languageCode = stream.language;
    return track;
  } catch (const std::exception&) {
    // One stream that cannot be copied out or read leaves the others and the remux itself standing.
    return std::nullopt;
  }
}

}  // namespace

bool MediaPlaybackController::canStreamCopyVideoCodecIntoMP4(const std::optional<std::string>& codec) {
  if (!codec) return true;
  const std::string name =
      platform::UnicodeText::lowercased(platform::UnicodeText::trimmingWhitespaceAndNewlines(*codec));
  if (name.empty()) return true;
  static constexpr std::string_view kCopyable[] = {"h264", "avc",  "avc1", "hevc", "h265",
                                                   "hvc1", "hev1", "av1",  "av01"};
  for (const std::string_view candidate : kCopyable) {
    if (name == candidate) return true;
  }
  return false;
}

asio::awaitable<std::vector<ProbedSubtitleStream>> MediaPlaybackController::probeTextSubtitleStreams(
    platform::Url executable, platform::Url mediaURL) {
  auto work = [executable = std::move(executable), mediaURL = std::move(mediaURL)] {
    try {
      const tarn::TarnProcessResult result = tarn::TarnProcessRunner::run(
          executable,
          {"-v", "error", "-select_streams", "s", "-show_entries", "stream=index,codec_name:stream_tags=language,title",
           "-of", "json", mediaURL.path()},
          std::nullopt, std::nullopt, true);
      if (result.exitCode != 0) return std::vector<ProbedSubtitleStream>{};
      return ProbedSubtitleStream::listFromFFprobeOutput(result.stdout);
    } catch (const std::exception&) {
      // An ffprobe that cannot run only means no subtitles come along.
      return std::vector<ProbedSubtitleStream>{};
    }
  };
  co_return co_await platform::runOnWorker(std::move(work));
}

// g++ 12 inlines asio's recycling frame allocator into these coroutines and then reports its matching
// delete as mismatched (a false positive; the frame is allocated and freed by the same pair).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<MediaPlaybackController::RemuxResult> MediaPlaybackController::remuxWithEmbeddedSubtitles(
    platform::Url sourceURL) {
  // Copies: the controller is not touched after the first suspension.
  const std::optional<platform::Url> ffmpeg = ffmpegURL_;
  const std::optional<platform::Url> ffprobe = ffprobeURL_;
  if (!ffmpeg) throw MediaPlaybackError::ffmpegUnavailable();

  const std::string folder = platform::PerUserTemporaryRoot::ensure(kWorkFolderName);
  const std::string baseName = sourceURL.deletingPathExtension().lastPathComponent();
  const std::string token = platform::Uuid().uuidString().substr(0, 6);
  const std::string input = sourceURL.path();

  if (MediaFormatCatalog::isAudioExtension(platform::UnicodeText::lowercased(sourceURL.pathExtension()))) {
    const std::string output = folder + "/" + baseName + "-remux-" + token + ".m4a";
    const ConversionRun run = co_await runConversion(*ffmpeg, audioOnlyArguments(input, output), output);
    if (!run.succeeded) throw MediaPlaybackError::remuxFailed(run.errorText);
    co_return RemuxResult{platform::Url::fileURL(output), {}};
  }

  const std::string output = folder + "/" + baseName + "-remux-" + token + ".mp4";
  std::optional<std::string> videoCodec;
  if (ffprobe) {
    const std::optional<MediaTechnicalInfo> info = co_await MediaInspection::probeWithFFprobe(*ffprobe, sourceURL);
    if (info) videoCodec = info->videoCodec();
  }

  std::string errorText;
  bool succeeded = false;
  if (canStreamCopyVideoCodecIntoMP4(videoCodec)) {
    const ConversionRun run = co_await runConversion(*ffmpeg, copyTierArguments(input, output), output);
    succeeded = run.succeeded;
    if (!succeeded) errorText = run.errorText;
  }
  if (!succeeded) {
    const ConversionRun run = co_await runConversion(*ffmpeg, hardwareTierArguments(input, output), output);
    succeeded = run.succeeded;
    if (!succeeded) errorText = run.errorText;
  }
  if (!succeeded) {
    const ConversionRun run = co_await runConversion(*ffmpeg, softwareTierArguments(input, output), output);
    if (!run.succeeded) throw MediaPlaybackError::remuxFailed(run.errorText);
  }
  if (!fileExists(output)) throw MediaPlaybackError::remuxFailed(errorText);

  RemuxResult result{platform::Url::fileURL(output), {}};
  if (!ffprobe) co_return result;

  std::vector<ProbedSubtitleStream> streams = co_await probeTextSubtitleStreams(*ffprobe, sourceURL);
  if (streams.size() > kMaxExtractedSubtitles) streams.resize(kMaxExtractedSubtitles);
  for (std::size_t position = 0; position < streams.size(); ++position) {
    const std::string subtitleOutput =
        folder + "/" + baseName + "-" + token + "-sub" + std::to_string(position) + ".srt";
    auto work = [tool = *ffmpeg, input, stream = streams[position], subtitleOutput] {
      return extractSubtitleNow(tool, input, stream, subtitleOutput);
    };
    std::optional<SubtitleTrack> track = co_await platform::runOnWorker(std::move(work));
    if (track) result.extractedSubtitles.push_back(std::move(*track));
  }
  co_return result;
}

asio::awaitable<platform::Url> MediaPlaybackController::remuxToPlayableMP4(platform::Url sourceURL) {
  RemuxResult result = co_await remuxWithEmbeddedSubtitles(std::move(sourceURL));
  co_return std::move(result.mp4URL);
}
#pragma GCC diagnostic pop

}  // namespace strevio
