#include "Platform/Media/MediaAsset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include "Platform/Files/FileIO.h"

namespace platform {
namespace {

constexpr int kIOBufferSize = 32 * 1024;

// FFmpeg logs through one process-wide callback. Nothing of it may reach the terminal; the last error
// line logged on this thread while a file is opened is kept, because it often names the cause that the
// error code alone does not ("moov atom not found").
thread_local std::string* capturedLogLine = nullptr;

void captureLog(void* /*context*/, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR || capturedLogLine == nullptr || format == nullptr) return;
  char line[256];
  va_list copy;
  va_copy(copy, arguments);
  int written = std::vsnprintf(line, sizeof line, format, copy);
  va_end(copy);
  if (written < 0) return;
  // The line may quote bytes of the file; keep printable ASCII only so that the message stays valid text.
  std::string text;
  for (const char* p = line; *p != '\0'; ++p) {
    unsigned char ch = static_cast<unsigned char>(*p);
    if (ch >= 0x20 && ch < 0x7f) text.push_back(static_cast<char>(ch));
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  if (!text.empty()) *capturedLogLine = std::move(text);
}

void silenceFFmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback(captureLog);
  });
}

class LogCapture {
 public:
  LogCapture() : previous_(capturedLogLine) { capturedLogLine = &line_; }
  ~LogCapture() { capturedLogLine = previous_; }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::string& line() const { return line_; }
  void clear() { line_.clear(); }

 private:
  std::string line_;
  std::string* previous_;
};

std::string describeAVError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return fmt::format("error {}", code);
  return text;
}

// The bytes of the one file that was opened; the demuxer reads nothing else.
struct FileSource {
  int fd = -1;
  int64_t size = 0;
  int64_t position = 0;
};

int readSource(void* opaque, uint8_t* buffer, int size) {
  auto* source = static_cast<FileSource*>(opaque);
  if (size <= 0) return 0;
  for (;;) {
    ssize_t count = ::pread(source->fd, buffer, static_cast<std::size_t>(size), source->position);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return AVERROR(errno);
    if (count == 0) return AVERROR_EOF;
    source->position += count;
    return static_cast<int>(count);
  }
}

int64_t seekSource(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<FileSource*>(opaque);
  whence &= ~AVSEEK_FORCE;
  int64_t base = 0;
  switch (whence) {
    case AVSEEK_SIZE:
      return source->size;
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = source->position;
      break;
    case SEEK_END:
      base = source->size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return AVERROR(EINVAL);
  source->position = target;
  return target;
}

// Demuxers and nested reads must never reach another file or an address.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// Formats whose demuxer opens other files or network addresses, or runs scripts (vobsub opens the .sub
// file beside an .idx index).
bool isRefusedFormat(const AVInputFormat* format) {
  if (format->flags & AVFMT_NOFILE) return true;
  static constexpr std::string_view refused[] = {
      "hls",
      "dash",
      "vobsub",
      "concat",
      "imf",
      "image2",
      "sdp",
      "rtsp",
      "rtp",
      "sap",
      "webm_dash_manifest",
      "avisynth",
      "vapoursynth",
      "hds",
      "smoothstreaming",
  };
  std::string_view name = format->name ? format->name : "";
  for (std::string_view candidate : refused) {
    if (name == candidate) return true;
  }
  return false;
}

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

struct IOContextDeleter {
  void operator()(AVIOContext* context) const {
    if (context == nullptr) return;
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
};

struct FormatContextDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

using IOContextPtr = std::unique_ptr<AVIOContext, IOContextDeleter>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;

constexpr uint32_t code(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

// FFmpeg keeps tags with the first character in the lowest byte.
uint32_t fromFFmpegTag(uint32_t tag) {
  return ((tag & 0xffu) << 24) | (((tag >> 8) & 0xffu) << 16) | (((tag >> 16) & 0xffu) << 8) | (tag >> 24);
}

bool isPrintableFourCC(uint32_t tag) {
  bool allBlank = true;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t byte = (tag >> shift) & 0xffu;
    if (byte < 0x20 || byte > 0x7e) return false;
    if (byte != ' ') allBlank = false;
  }
  return !allBlank;
}

// The sample-description code the MP4 family uses for a codec, for containers that store none.
std::optional<uint32_t> mp4FamilyCode(const AVCodecParameters& parameters) {
  struct Row {
    AVCodecID codec;
    uint32_t code;
  };
  static constexpr Row rows[] = {
      {AV_CODEC_ID_H264, code("avc1")},       {AV_CODEC_ID_HEVC, code("hvc1")},
      {AV_CODEC_ID_AV1, code("av01")},        {AV_CODEC_ID_VP9, code("vp09")},
      {AV_CODEC_ID_VP8, code("vp08")},        {AV_CODEC_ID_MPEG4, code("mp4v")},
      {AV_CODEC_ID_MPEG2VIDEO, code("mp2v")}, {AV_CODEC_ID_MPEG1VIDEO, code("mp1v")},
      {AV_CODEC_ID_MJPEG, code("jpeg")},      {AV_CODEC_ID_H263, code("h263")},
      {AV_CODEC_ID_AAC, code("mp4a")},        {AV_CODEC_ID_AC3, code("ac-3")},
      {AV_CODEC_ID_EAC3, code("ec-3")},       {AV_CODEC_ID_ALAC, code("alac")},
      {AV_CODEC_ID_FLAC, code("fLaC")},       {AV_CODEC_ID_OPUS, code("Opus")},
      {AV_CODEC_ID_MP3, code(".mp3")},        {AV_CODEC_ID_MOV_TEXT, code("tx3g")},
      {AV_CODEC_ID_WEBVTT, code("wvtt")},     {AV_CODEC_ID_EIA_608, code("c608")},
  };
  for (const Row& row : rows) {
    if (row.codec == parameters.codec_id) return row.code;
  }
  const AVCodecTag* const* tables = nullptr;
  if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
    static const AVCodecTag* const videoTables[] = {avformat_get_mov_video_tags(), nullptr};
    tables = videoTables;
  } else if (parameters.codec_type == AVMEDIA_TYPE_AUDIO) {
    static const AVCodecTag* const audioTables[] = {avformat_get_mov_audio_tags(), nullptr};
    tables = audioTables;
  }
  if (tables == nullptr) return std::nullopt;
  unsigned int tag = av_codec_get_tag(tables, parameters.codec_id);
  if (tag == 0) return std::nullopt;
  return fromFFmpegTag(tag);
}

std::optional<uint32_t> formatCodeOf(const AVCodecParameters& parameters, bool isMP4Family) {
  uint32_t stored = parameters.codec_tag;
  // MP4 and QuickTime store the sample description's code. Elsewhere a tag is often a number (a WAVE
  // format, an MPEG-TS stream type) rather than four characters; only a readable one is a stored code.
  if (stored != 0 && (isMP4Family || isPrintableFourCC(stored))) return fromFFmpegTag(stored);
  return mp4FamilyCode(parameters);
}

MediaTrackKind kindOf(const AVStream& stream) {
  switch (stream.codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      if (stream.disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS)) {
        return MediaTrackKind::other;
      }
      return MediaTrackKind::video;
    case AVMEDIA_TYPE_AUDIO:
      return MediaTrackKind::audio;
    case AVMEDIA_TYPE_SUBTITLE:
      return stream.codecpar->codec_id == AV_CODEC_ID_EIA_608 ? MediaTrackKind::closedCaption
                                                              : MediaTrackKind::subtitle;
    default:
      return MediaTrackKind::other;
  }
}

bool lacksParameters(const AVStream& stream) {
  const AVCodecParameters& p = *stream.codecpar;
  switch (kindOf(stream)) {
    case MediaTrackKind::video:
      return p.codec_id == AV_CODEC_ID_NONE || p.width <= 0 || p.height <= 0 || stream.avg_frame_rate.num <= 0 ||
             stream.avg_frame_rate.den <= 0;
    case MediaTrackKind::audio:
      return p.codec_id == AV_CODEC_ID_NONE || p.sample_rate <= 0 || p.ch_layout.nb_channels <= 0;
    default:
      return false;
  }
}

// HEVC parameter sets carry the transfer function even when the container does not; the decoder reads
// them from the stream's configuration record without decoding a picture.
AVColorTransferCharacteristic transferFromParameterSets(const AVCodecParameters& parameters) {
  if (parameters.codec_id != AV_CODEC_ID_HEVC || parameters.extradata == nullptr || parameters.extradata_size <= 0) {
    return AVCOL_TRC_UNSPECIFIED;
  }
  const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
  if (decoder == nullptr) return AVCOL_TRC_UNSPECIFIED;
  AVCodecContext* context = avcodec_alloc_context3(decoder);
  if (context == nullptr) return AVCOL_TRC_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  if (avcodec_parameters_to_context(context, &parameters) >= 0) {
    context->thread_count = 1;
    if (avcodec_open2(context, decoder, nullptr) >= 0) transfer = context->color_trc;
  }
  avcodec_free_context(&context);
  return transfer;
}

MediaTrack describeTrack(const AVFormatContext& format, AVStream& stream, bool isMP4Family) {
  const AVCodecParameters& p = *stream.codecpar;
  MediaTrack track;
  track.kind = kindOf(stream);
  track.formatCode = formatCodeOf(p, isMP4Family);

  if (track.kind == MediaTrackKind::video) {
    if (p.width > 0 && p.height > 0) {
      double width = p.width;
      AVRational aspect = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(&format), &stream, nullptr);
      if (aspect.num > 0 && aspect.den > 0) width = width * aspect.num / aspect.den;
      track.naturalSize = MediaSize{width, static_cast<double>(p.height)};
    }
    std::size_t matrixSize = 0;
    const uint8_t* matrixData = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    if (matrixData != nullptr && matrixSize >= 9 * sizeof(int32_t)) {
      int32_t matrix[9];
      std::memcpy(matrix, matrixData, sizeof matrix);
      // Rows (a b u), (c d v), (x y w); a, b, c, d, x and y in 16.16 fixed point.
      constexpr double one = 65536.0;
      track.preferredTransform = {matrix[0] / one, matrix[1] / one, matrix[3] / one,
                                  matrix[4] / one, matrix[6] / one, matrix[7] / one};
    }
    if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0) {
      track.nominalFrameRate = av_q2d(stream.avg_frame_rate);
    }
    AVColorTransferCharacteristic transfer = p.color_trc;
    if (transfer == AVCOL_TRC_UNSPECIFIED) transfer = transferFromParameterSets(p);
    if (transfer != AVCOL_TRC_UNSPECIFIED && transfer != AVCOL_TRC_RESERVED && transfer != AVCOL_TRC_RESERVED0) {
      if (const char* name = av_color_transfer_name(transfer)) track.transferFunction = name;
    }
    bool dolbyVision = av_stream_get_side_data(&stream, AV_PKT_DATA_DOVI_CONF, nullptr) != nullptr;
    track.containsHDRVideo = transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67 || dolbyVision;
  } else if (track.kind == MediaTrackKind::audio) {
    if (p.sample_rate > 0 || p.ch_layout.nb_channels > 0) {
      track.audioFormat =
          MediaAudioFormat{static_cast<double>(p.sample_rate > 0 ? p.sample_rate : 0),
                           static_cast<uint32_t>(p.ch_layout.nb_channels > 0 ? p.ch_layout.nb_channels : 0)};
    }
  }
  return track;
}

std::optional<double> durationOf(const AVFormatContext& format) {
  if (format.duration != AV_NOPTS_VALUE && format.duration >= 0) {
    return static_cast<double>(format.duration) / AV_TIME_BASE;
  }
  std::optional<double> longest;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream& stream = *format.streams[i];
    if (stream.duration == AV_NOPTS_VALUE || stream.duration < 0 || stream.time_base.den <= 0) continue;
    double seconds = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    if (std::isfinite(seconds) && (!longest || seconds > *longest)) longest = seconds;
  }
  return longest;
}

}  // namespace

std::vector<MediaTrack> MediaAsset::tracks(MediaTrackKind kind) const {
  std::vector<MediaTrack> matching;
  for (const MediaTrack& track : tracks_) {
    if (track.kind == kind) matching.push_back(track);
  }
  return matching;
}

MediaAsset MediaAsset::open(const std::string& path) {
  using Reason = MediaAssetError::Reason;
  silenceFFmpegLog();
  LogCapture log;

  // O_NONBLOCK: opening a FIFO without a writer must not wait; it is refused below.
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) throw MediaAssetError(Reason::unreadable, path, FileIO::describeError(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) throw MediaAssetError(Reason::unreadable, path, FileIO::describeError(errno));
  if (S_ISDIR(info.st_mode)) throw MediaAssetError(Reason::notARegularFile, path, FileIO::describeError(EISDIR));
  if (!S_ISREG(info.st_mode)) throw MediaAssetError(Reason::notARegularFile, path, "Not a regular file");

  FileSource source{file.fd, static_cast<int64_t>(info.st_size), 0};
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
  if (buffer == nullptr) throw MediaAssetError(Reason::unreadable, path, describeAVError(AVERROR(ENOMEM)));
  IOContextPtr io(avio_alloc_context(buffer, kIOBufferSize, 0, &source, readSource, nullptr, seekSource));
  if (!io) {
    av_free(buffer);
    throw MediaAssetError(Reason::unreadable, path, describeAVError(AVERROR(ENOMEM)));
  }

  auto failure = [&](Reason reason, int code) {
    std::string cause = describeAVError(code);
    if (!log.line().empty()) cause += " (" + log.line() + ")";
    return MediaAssetError(reason, path, cause);
  };

  // Decide the format before any demuxer runs, so that a refused one never reads its header.
  const AVInputFormat* inputFormat = nullptr;
  int probed = av_probe_input_buffer2(io.get(), &inputFormat, path.c_str(), nullptr, 0, 0);
  if (probed < 0 || inputFormat == nullptr) {
    if (probed == AVERROR_EOF) probed = AVERROR_INVALIDDATA;  // an empty file
    throw failure(Reason::unsupportedMedia, probed < 0 ? probed : AVERROR_INVALIDDATA);
  }
  if (isRefusedFormat(inputFormat)) {
    throw MediaAssetError(Reason::refusedFormat, path,
                          fmt::format("its format ({}) refers to other files or addresses and is not inspected",
                                      inputFormat->name ? inputFormat->name : "unknown"));
  }

  AVFormatContext* rawContext = avformat_alloc_context();
  if (rawContext == nullptr) throw MediaAssetError(Reason::unreadable, path, describeAVError(AVERROR(ENOMEM)));
  rawContext->pb = io.get();
  rawContext->flags |= AVFMT_FLAG_CUSTOM_IO;
  rawContext->io_open = refuseNestedOpen;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  log.clear();
  int opened = avformat_open_input(&rawContext, path.c_str(), inputFormat, &options);
  av_dict_free(&options);
  if (opened < 0) throw failure(Reason::unsupportedMedia, opened);  // rawContext was freed
  FormatContextPtr context(rawContext);

  // Containers with a full header (MP4, Matroska) describe every track without reading media data;
  // reading packets is only needed where the header leaves something out.
  bool needsStreamInfo =
      (context->ctx_flags & AVFMTCTX_NOHEADER) || context->nb_streams == 0 || durationOf(*context) == std::nullopt;
  for (unsigned i = 0; i < context->nb_streams && !needsStreamInfo; ++i) {
    needsStreamInfo = lacksParameters(*context->streams[i]);
  }
  if (needsStreamInfo) {
    // A failure here leaves some parameters unknown; what the header gave is still reported.
    avformat_find_stream_info(context.get(), nullptr);
  }

  MediaAsset asset;
  asset.path_ = path;
  asset.formatName_ = inputFormat->name ? inputFormat->name : "";
  asset.durationSeconds_ = durationOf(*context);
  bool isMP4Family = asset.formatName_ == "mov,mp4,m4a,3gp,3g2,mj2";
  asset.tracks_.reserve(context->nb_streams);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    asset.tracks_.push_back(describeTrack(*context, *context->streams[i], isMP4Family));
  }
  return asset;
}

}  // namespace platform
