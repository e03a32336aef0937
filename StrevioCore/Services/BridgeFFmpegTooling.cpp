/*
 * Prepares and runs the bridge's tool calls. A source is first summarised by probeStreams, which
 * hands a blocking, time-limited ffprobe run to a worker and parses its JSON; chooseProfiles turns
 * that summary, or the lack of one, into an ordered list of attempts; buildFFmpegArguments then
 * writes the command line for one of them. Nothing is kept between calls. The order of the
 * arguments matters throughout, because ffmpeg applies an option to the next input or output named
 * after it.
 */
#include "StrevioCore/Services/BridgeFFmpegTooling.h"

#include <cmath>
#include <exception>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "StrevioCore/Services/BridgeProcessTimer.h"
#include "StrevioCore/Services/BridgeStreamSummaryParser.h"
#include "TarnKit/System/TarnProcessCancellation.h"
#include "TarnKit/System/TarnProcessRunner.h"

namespace strevio::BridgeFFmpegTooling {
namespace {

// The input as ffmpeg and ffprobe take it: a path for a file, the URL text otherwise.
std::string inputOf(const platform::Url& sourceURL) {
  return sourceURL.isFileURL() ? sourceURL.path() : sourceURL.absoluteString();
}

void append(std::vector<std::string>& arguments, std::initializer_list<const char*> more) {
  for (const char* argument : more) arguments.emplace_back(argument);
}

// Explicit maps switch off ffmpeg's own stream selection, so subtitles and further tracks stay out
// of the segments. The trailing "?" makes a map optional: a source without sound still yields its
// video instead of failing. Audio is encoded to stereo AAC in every profile, including those that
// copy the video.
void appendStreamOptions(std::vector<std::string>& arguments, BridgeEncodingProfile profile) {
  switch (profile) {
    case BridgeEncodingProfile::copyH264MPEGTS:
      append(arguments,
             {"-map", "0:v:0?", "-map", "0:a:0?", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-ac", "2"});
      return;
    case BridgeEncodingProfile::copyHEVCFMP4:
      // The hvc1 tag is what Apple's players expect of HEVC in MP4; a copy could otherwise carry
      // the tag hev1, which they refuse.
      append(arguments, {"-map", "0:v:0?", "-map", "0:a:0?", "-c:v", "copy", "-tag:v", "hvc1", "-c:a", "aac", "-b:a",
                         "192k", "-ac", "2"});
      return;
    case BridgeEncodingProfile::transcodeVideoToolboxMPEGTS:
      // "-g 48" allows at most 48 frames between keyframes, 2 seconds at 24 frames per second,
      // which fits the segment length of 2 that buildFFmpegArguments asks for, as a segment can be
      // cut only at a keyframe.
      append(arguments, {"-map", "0:v:0?", "-map", "0:a:0?", "-c:v", "h264_videotoolbox", "-q:v", "65", "-pix_fmt",
                         "yuv420p", "-g", "48", "-c:a", "aac", "-b:a", "192k", "-ac", "2"});
      return;
    case BridgeEncodingProfile::transcodeSoftwareX264MPEGTS:
      append(arguments,
             {"-map",     "0:v:0?",  "-map", "0:a:0?", "-c:v", "libx264", "-preset", "veryfast", "-crf", "21",
              "-pix_fmt", "yuv420p", "-g",   "48",     "-c:a", "aac",     "-b:a",    "192k",     "-ac",  "2"});
      return;
    case BridgeEncodingProfile::audioOnlyAAC:
      // "-vn" keeps cover art, which ffmpeg treats as a video stream, out of the output.
      append(arguments, {"-vn", "-map", "0:a:0?", "-c:a", "aac", "-b:a", "256k", "-ac", "2"});
      return;
  }
}

}  // namespace

std::optional<tarn::TarnProcessResult> runBoundedProcess(const platform::Url& executable,
                                                         const std::vector<std::string>& arguments,
                                                         double timeoutSeconds) {
  // Shared with the timer's closure, so the handle is still alive if the timer fires while this
  // function is returning.
  auto cancellation = std::make_shared<tarn::TarnProcessCancellation>();
  double limit = timeoutSeconds;
  // A NaN fails every comparison, so it needs its own test; 0.1 is raised to 0.5 and 6 stays 6.
  if (std::isnan(limit) || limit < minimumTimeoutSeconds) limit = minimumTimeoutSeconds;

  // The timer only cancels the handle, which is safe from any thread; a late firing finds no child.
  const auto timer = BridgeProcessTimer::schedule(limit, [cancellation] { cancellation->cancel(); });
  const auto stopTimer = [&timer] { BridgeProcessTimer::cancel(timer); };

  try {
    tarn::TarnProcessResult result =
        tarn::TarnProcessRunner::run(executable, arguments, std::nullopt, std::nullopt, true, cancellation, {});
    // The timer is stopped on both ways out, so that it does not linger until its limit after the
    // tool has ended.
    stopTimer();
    return result;
  } catch (const std::exception&) {
    // The limit fired or the tool could not start: both mean no result.
    stopTimer();
    return std::nullopt;
  }
}

std::vector<std::string> probeArguments(const platform::Url& sourceURL) {
  return {"-v",
          "error",
          "-probesize",
          "6M",
          "-analyzeduration",
          "5M",
          "-show_entries",
          "stream=codec_type,codec_name,width,height,r_frame_rate,color_transfer",
          "-of",
          "json",
          inputOf(sourceURL)};
}

asio::awaitable<std::optional<BridgeMediaProbe>> probeStreams(platform::Url executable, platform::Url sourceURL) {
  // The closure owns the executable and the arguments, so the worker does not depend on references
  // into this coroutine.
  auto work = [executable = std::move(executable), arguments = probeArguments(sourceURL)] {
    return runBoundedProcess(executable, arguments, probeTimeoutSeconds);
  };
  const std::optional<tarn::TarnProcessResult> result = co_await platform::runOnWorker(std::move(work));
  // runBoundedProcess also returns results with a failing exit status, so the status has to be
  // checked here before the output is parsed.
  if (!result || result->exitCode != 0) co_return std::nullopt;
  co_return BridgeStreamSummaryParser::parse(result->stdout);
}

std::vector<BridgeEncodingProfile> chooseProfiles(const platform::Url& sourceURL,
                                                  const std::optional<BridgeMediaProbe>& probe,
                                                  const std::optional<PartialMediaPreflightReport>& preflight) {
  // The probe's finding of sound without video settles the matter before the guess from the URL
  // and the container is consulted.
  if (probe && probe->hasAudio && !probe->hasVideo) return {BridgeEncodingProfile::audioOnlyAAC};
  const std::optional<DetectedMediaContainer> container =
      preflight ? std::optional<DetectedMediaContainer>(preflight->detectedContainer) : std::nullopt;
  if (PartialMediaPreflightEngine::isLikelyAudioFile(sourceURL, container))
    return {BridgeEncodingProfile::audioOnlyAAC};

  // Without a probe, or with one that names no video codec, this stays empty and the source is
  // treated as H.264 below.
  const std::string codec =
      probe && probe->videoCodec
          ? platform::UnicodeText::lowercased(platform::UnicodeText::trimmingWhitespaceAndNewlines(*probe->videoCodec))
          : std::string();
  // The cheapest attempt comes first: a copy, then the hardware encoder, then x264. For an unknown
  // codec the copy is a guess, and the two transcodes after it cover a wrong one.
  if (codec.empty() || codec == "h264" || codec == "avc" || codec == "avc1") {
    return {BridgeEncodingProfile::copyH264MPEGTS, BridgeEncodingProfile::transcodeVideoToolboxMPEGTS,
            BridgeEncodingProfile::transcodeSoftwareX264MPEGTS};
  }
  if (codec == "hevc" || codec == "h265" || codec == "hvc1" || codec == "hev1") {
    return {BridgeEncodingProfile::copyHEVCFMP4, BridgeEncodingProfile::transcodeVideoToolboxMPEGTS,
            BridgeEncodingProfile::transcodeSoftwareX264MPEGTS};
  }
  // Other codecs, such as vp9 or av1, get no copy attempt and start with the hardware encoder.
  return {BridgeEncodingProfile::transcodeVideoToolboxMPEGTS, BridgeEncodingProfile::transcodeSoftwareX264MPEGTS};
}

std::vector<std::string> buildFFmpegArguments(const platform::Url& sourceURL, BridgeEncodingProfile profile,
                                              const platform::Url& passDirectory, std::optional<double> seekSeconds,
                                              std::optional<double> timelineOffsetSeconds) {
  std::vector<std::string> arguments;
  // These come before "-i" and make the reader tolerant: missing timestamps are generated, decode
  // timestamps are ignored where a presentation time exists, and corrupt packets are dropped.
  append(arguments, {"-hide_banner", "-y", "-v", "warning", "-fflags", "+genpts+igndts+discardcorrupt", "-err_detect",
                     "ignore_err", "-ignore_unknown", "-probesize", "8M", "-analyzeduration", "8M"});
  // The reconnect options belong to ffmpeg's HTTP protocol; with a plain file ffmpeg would stop at
  // an option it cannot apply.
  if (!sourceURL.isFileURL()) {
    append(arguments, {"-reconnect", "1", "-reconnect_streamed", "1", "-reconnect_delay_max", "5"});
  }
  // An infinite seek would print as "inf", which ffmpeg refuses.
  if (seekSeconds && std::isfinite(*seekSeconds) && *seekSeconds > 0.25) {
    // Placed before "-i", "-ss" seeks in the input instead of decoding and discarding everything
    // up to that point. A seek of 12.3456 is written as 12.346; one of 0.2 is left out and the
    // pass starts at the beginning.
    arguments.emplace_back("-ss");
    arguments.push_back(fmt::format("{:.3f}", *seekSeconds));
  }
  arguments.emplace_back("-i");
  arguments.push_back(inputOf(sourceURL));
  appendStreamOptions(arguments, profile);
  // List size 0 keeps every segment in the playlist, where the muxer would otherwise drop old
  // ones. With temp_file a segment is written under a temporary name and renamed when complete, so
  // a reader does not pick up a half-written one.
  append(arguments, {"-max_muxing_queue_size", "2048", "-f", "hls", "-hls_time", "2", "-hls_list_size", "0",
                     "-hls_playlist_type", "event", "-hls_flags", "independent_segments+temp_file"});
  if (profile.usesFMP4() && timelineOffsetSeconds && std::isfinite(*timelineOffsetSeconds) &&
      *timelineOffsetSeconds > 0) {
    // Without frag_discont the MP4 muxer starts every pass's decode times at 0 again and puts the offset
    // into an edit list, which a player joining the passes does not follow.
    arguments.emplace_back("-output_ts_offset");
    arguments.push_back(fmt::format("{:.6f}", *timelineOffsetSeconds));
    append(arguments, {"-hls_segment_options", "movflags=+frag_discont"});
  }
  if (profile.usesFMP4()) {
    append(arguments, {"-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4", "-hls_segment_filename"});
    // ffmpeg fills in "%05d" itself, giving seg_00000.m4s, seg_00001.m4s and so on.
    arguments.push_back(passDirectory.appendingPathComponent("seg_%05d.m4s").path());
  } else {
    arguments.emplace_back("-hls_segment_filename");
    arguments.push_back(passDirectory.appendingPathComponent("seg_%05d.ts").path());
  }
  // The output comes last, since the options before it apply to it.
  arguments.push_back(passDirectory.appendingPathComponent("stream.m3u8").path());
  return arguments;
}

}  // namespace strevio::BridgeFFmpegTooling
