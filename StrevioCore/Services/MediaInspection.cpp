/*
 * Measures media files and renders single frames, turning what the media layer, ffprobe and the
 * file system report into the values the player shows. Inspection reads the file size first, opens
 * the asset, and hands duration and tracks to describeAsset, which picks one video and one audio
 * track and fills the record. The ffprobe path runs the tool and parses its JSON into the same
 * record type. Inspection and probing turn failures into defaults or an empty result, while frame
 * rendering throws. Nothing is shared between calls, and each asynchronous form only moves its
 * blocking twin onto a worker.
 */
#include "StrevioCore/Services/MediaInspection.h"

#include <sys/stat.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Media/MediaFrameGenerator.h"
#include "Platform/Media/MediaPNGEncoder.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/System/TarnProcessRunner.h"

namespace strevio::MediaInspection {
namespace {

// A measured value as a whole number, half away from zero; none when it is not finite or the rounded
// value does not fit a signed 64-bit integer (checked before converting, which would be undefined).
std::optional<int64_t> wholeNumber(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // 2.5 becomes 3 and -2.5 becomes -3. The range test below is uneven on purpose: -2^63 is itself
  // a valid int64_t, while 2^63 is one too many.
  double rounded = std::round(value);
  // 2^63 is exactly representable; every double below it converts.
  if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(rounded);
}

// The media subtype wins and the format code is used only without one. With neither, the codec
// stays absent instead of becoming the "MEDIA" text that fourCCString gives for a code it cannot
// name.
std::optional<std::string> codecName(const platform::MediaTrack& track) {
  std::optional<uint32_t> code = track.mediaSubtype ? track.mediaSubtype : track.formatCode;
  if (!code) return std::nullopt;
  return fourCCString(*code);
}

// The record for an address that is not opened: sizes and rate are 0, codecs, channels and bitrate
// are absent, and only the label and the file size carry information.
MediaTechnicalInfo placeholder(const platform::Url& url, std::optional<int64_t> fileSize) {
  return MediaTechnicalInfo(containerLabel(url), 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                            fileSize, false);
}

}  // namespace

// A name such as clip.mkv gives "MKV"; an https address whose path has no extension gives "HTTPS".
std::string containerLabel(const platform::Url& url) {
  std::string extension = url.pathExtension();
  if (!extension.empty()) return platform::UnicodeText::uppercased(extension);
  std::string scheme = url.scheme();
  if (!scheme.empty()) return platform::UnicodeText::uppercased(scheme);
  return "STREAM";
}

// 75,000,000 bytes over 600 s are 600,000,000 bits, so 1,000,000 bits per second and a result of
// 1000. The size becomes a double before the multiplication by 8, which therefore cannot overflow
// an integer. The figure covers the whole file, audio and container included.
std::optional<int64_t> fallbackBitrateKbps(std::optional<int64_t> fileSize, double duration) {
  if (!fileSize || !std::isfinite(duration) || duration <= 1) return std::nullopt;
  return wholeNumber(static_cast<double>(*fileSize) * 8 / duration / 1000);
}

InspectedAsset describeAsset(std::optional<double> duration, const std::vector<platform::MediaTrack>& tracks,
                             const platform::Url& url, std::optional<int64_t> fileSize) {
  InspectedAsset inspected;
  // An absent, non-finite, zero or negative duration is stored as 0, which also makes the bitrate
  // fallback further down return none.
  inspected.duration = duration && std::isfinite(*duration) && *duration > 0 ? *duration : 0;

  const platform::MediaTrack* video = nullptr;
  const platform::MediaTrack* audio = nullptr;
  // The first track of each kind describes the file and later ones are ignored. The pointers refer
  // into the caller's vector, so they must not be kept beyond this call.
  for (const platform::MediaTrack& track : tracks) {
    if (track.kind == platform::MediaTrackKind::video && video == nullptr) video = &track;
    if (track.kind == platform::MediaTrackKind::audio && audio == nullptr) audio = &track;
  }

  int64_t width = 0;
  int64_t height = 0;
  double frameRate = 0;
  std::optional<int64_t> bitrate;
  bool isHDR = false;
  std::optional<std::string> videoCodec;
  if (video != nullptr) {
    if (video->naturalSize) {
      // The matrix may turn or mirror the picture. A quarter turn makes 1920 by 1080 into sides of
      // 1080 and 1920, possibly with a negative sign, so only the magnitudes are used.
      platform::MediaSize shown = video->preferredTransform.apply(*video->naturalSize);
      auto shownWidth = wholeNumber(std::fabs(shown.width));
      auto shownHeight = wholeNumber(std::fabs(shown.height));
      // A side that is not a number of pixels leaves both absent, as when the size cannot be loaded.
      if (shownWidth && shownHeight) {
        width = *shownWidth;
        height = *shownHeight;
      }
    }
    if (std::isfinite(video->nominalFrameRate) && video->nominalFrameRate > 0) frameRate = video->nominalFrameRate;
    if (std::isfinite(video->estimatedDataRate) && video->estimatedDataRate > 0) {
      // Bits per second become kbit/s, for the video track alone.
      bitrate = wholeNumber(video->estimatedDataRate / 1000);
    }
    isHDR = video->containsHDRVideo;
    videoCodec = codecName(*video);
  }
  std::optional<std::string> audioCodec;
  std::optional<int64_t> channels;
  if (audio != nullptr) {
    audioCodec = codecName(*audio);
    // A channel count of 0 is treated as unknown, so the record holds no value instead of claiming
    // zero channels.
    if (audio->audioFormat && audio->audioFormat->channelsPerFrame != 0) {
      channels = static_cast<int64_t>(audio->audioFormat->channelsPerFrame);
    }
  }
  // Reached without a bitrate when there is no video track or its data rate is unusable. The
  // duration must already be normalised here, since it is the divisor.
  if (!bitrate) bitrate = fallbackBitrateKbps(fileSize, inspected.duration);
  inspected.width = width;
  inspected.height = height;
  inspected.info = MediaTechnicalInfo(containerLabel(url), width, height, frameRate, videoCodec, audioCodec, channels,
                                      bitrate, isHDR, fileSize, false);
  return inspected;
}

InspectedAsset inspectAssetNow(const platform::Url& url) {
  std::optional<int64_t> fileSize = fileSizeBytes(url);
  if (!url.isFileURL()) {
    InspectedAsset inspected;
    inspected.info = placeholder(url, fileSize);
    return inspected;
  }
  // A failure while opening or while reading the duration or tracks ends in the same record: label
  // and file size are kept, everything else takes its default. A duration already read is dropped
  // too if the tracks then throw.
  try {
    platform::MediaAsset asset = platform::MediaAsset::open(url.path());
    return describeAsset(asset.durationSeconds(), asset.tracks(), url, fileSize);
  } catch (const std::exception&) {
    return describeAsset(std::nullopt, {}, url, fileSize);
  }
}

asio::awaitable<InspectedAsset> inspectAsset(platform::Url url) {
  // The lambda holds its own copy of the URL because it runs on another thread.
  auto work = [url] { return inspectAssetNow(url); };
  co_return co_await platform::runOnWorker(std::move(work));
}

std::optional<MediaTechnicalInfo> technicalInfoFromFFprobe(const std::string& output, const platform::Url& mediaURL) {
  // The last argument turns off exceptions: malformed text yields a discarded value, tested on the
  // next line.
  nlohmann::json document = nlohmann::json::parse(output, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  auto streams = document.find("streams");
  if (streams == document.end() || !streams->is_array()) return std::nullopt;
  // One entry that is not an object rejects the whole output, before any stream is read.
  for (const nlohmann::json& entry : *streams) {
    if (!entry.is_object()) return std::nullopt;
  }
  // ffprobe's integers; a number that is not a whole one in range counts as absent.
  auto dimension = [](const nlohmann::json& entry, const char* key) -> int64_t {
    auto found = entry.find(key);
    if (found == entry.end()) return 0;
    if (found->is_number_integer()) {
      // An unsigned value above the signed maximum would turn negative in the conversion below, so
      // it counts as absent.
      if (found->is_number_unsigned() && found->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
        return 0;
      }
      return found->get<int64_t>();
    }
    if (found->is_number_float()) {
      // 1920.0 is accepted as 1920 and 1920.5 gives 0; 1e30 is whole, but wholeNumber refuses it,
      // which gives 0 as well.
      double value = found->get<double>();
      if (std::trunc(value) != value) return 0;
      return wholeNumber(value).value_or(0);
    }
    return 0;
  };
  auto text = [](const nlohmann::json& entry, const char* key) -> std::optional<std::string> {
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };

  std::optional<std::string> videoCodec;
  std::optional<std::string> audioCodec;
  int64_t width = 0;
  int64_t height = 0;
  for (const nlohmann::json& entry : *streams) {
    std::optional<std::string> type = text(entry, "codec_type");
    if (!type) continue;
    // The codec name doubles as the mark that a video stream was taken: once it is set, later
    // video streams are passed over. A stream without a name leaves the mark unset, so the next
    // video stream replaces its sizes.
    if (*type == "video" && !videoCodec) {
      if (auto name = text(entry, "codec_name")) videoCodec = platform::UnicodeText::uppercased(*name);
      width = dimension(entry, "width");
      height = dimension(entry, "height");
    } else if (*type == "audio" && !audioCodec) {
      if (auto name = text(entry, "codec_name")) audioCodec = platform::UnicodeText::uppercased(*name);
    }
  }
  // The label is the bare extension, empty when there is none, without the scheme fallback of
  // containerLabel. Frame rate, channels, bitrate and HDR are not filled from the output. The
  // final true sets this record apart from those of an opened asset, which pass false.
  return MediaTechnicalInfo(platform::UnicodeText::uppercased(mediaURL.pathExtension()), width, height, 0, videoCodec,
                            audioCodec, std::nullopt, std::nullopt, false, fileSizeBytes(mediaURL), true);
}

std::optional<MediaTechnicalInfo> probeWithFFprobeNow(const platform::Url& executable, const platform::Url& mediaURL) {
  try {
    tarn::TarnProcessResult result = tarn::TarnProcessRunner::run(
        executable,
        {"-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height,r_frame_rate", "-of", "json",
         mediaURL.path()},
        std::nullopt, std::nullopt, true);
    // A non-zero exit discards the output even if some JSON was printed.
    if (result.exitCode != 0) return std::nullopt;
    return technicalInfoFromFFprobe(result.stdout, mediaURL);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

asio::awaitable<std::optional<MediaTechnicalInfo>> probeWithFFprobe(platform::Url executable, platform::Url mediaURL) {
  auto work = [executable, mediaURL] { return probeWithFFprobeNow(executable, mediaURL); };
  co_return co_await platform::runOnWorker(std::move(work));
}

std::optional<int64_t> fileSizeBytes(const platform::Url& url) {
  if (!url.isFileURL()) return std::nullopt;
  struct stat info {};
  // stat follows symbolic links, so a link reports the size of its target.
  if (::stat(url.path().c_str(), &info) != 0) return std::nullopt;
  return static_cast<int64_t>(info.st_size);
}

std::string fourCCString(uint32_t code) {
  std::string text;
  // The highest byte is the first character: 0x61766331 reads as "avc1" and ends as "H.264".
  for (int shift = 24; shift >= 0; shift -= 8) {
    auto byte = static_cast<unsigned char>((code >> shift) & 0xffu);
    if (byte >= 128) return "MEDIA";  // not ASCII: no text
    text.push_back(static_cast<char>(byte));
  }
  // Short codes are padded with spaces to four characters, so "aac " must be trimmed before it can
  // match "aac".
  std::string trimmed = platform::UnicodeText::trimmingWhitespace(text);
  std::string key = platform::UnicodeText::lowercased(trimmed);
  struct Name {
    const char* key;
    const char* name;
  };
  // Keys must be lower case and trimmed, because they are compared with the normalised code. A
  // code not listed is shown in upper case, so "vp09" gives "VP09".
  static constexpr Name names[] = {
      {"hvc1", "HEVC"},          {"hev1", "HEVC"},          {"avc1", "H.264"},
      {"av01", "AV1"},           {"apch", "ProRes"},        {"apcn", "ProRes"},
      {"apcs", "ProRes"},        {"ap4h", "ProRes"},        {"aac", "AAC"},
      {"alac", "ALAC"},          {"flac", "FLAC"},          {".mp3", "MP3"},
      {"ec-3", "Dolby Digital"}, {"ac-3", "Dolby Digital"},
  };
  for (const Name& entry : names) {
    if (key == entry.key) return entry.name;
  }
  // A code made only of spaces would otherwise give an empty name.
  if (trimmed.empty()) return "MEDIA";
  return platform::UnicodeText::uppercased(trimmed);
}

std::vector<uint8_t> renderFramePNGNow(const platform::Url& url, double seconds) {
  // The path of a web address names no file of its own: reading it would capture whatever local file
  // happens to have that path.
  if (!url.isFileURL()) throw MediaInspectionError::frameCaptureFailed("Frames are captured from local files only.");
  platform::MediaFrameGenerator generator;
  generator.appliesPreferredTrackTransform = true;
  // Zero tolerance on both sides asks for the frame at the exact time instead of a nearby one that
  // is cheaper to decode.
  generator.requestedTimeToleranceBefore = 0;
  generator.requestedTimeToleranceAfter = 0;
  platform::MediaFrame frame;
  try {
    // NaN and infinity also become 0, so the generator gets a finite, non-negative time.
    frame = generator.image(url.path(), std::isfinite(seconds) && seconds > 0 ? seconds : 0);
  } catch (const std::exception& error) {
    throw MediaInspectionError::frameCaptureFailed(error.what());
  }
  // The encoder reports failure through an empty optional, which needs its own check outside the
  // try block.
  std::optional<std::vector<uint8_t>> png = platform::MediaPNGEncoder::encode(frame);
  if (!png) throw MediaInspectionError::frameCaptureFailed("PNG encoding failed.");
  return std::move(*png);
}

asio::awaitable<std::vector<uint8_t>> renderFramePNG(platform::Url url, double seconds) {
  auto work = [url, seconds] { return renderFramePNGNow(url, seconds); };
  co_return co_await platform::runOnWorker(std::move(work));
}

}  // namespace strevio::MediaInspection
