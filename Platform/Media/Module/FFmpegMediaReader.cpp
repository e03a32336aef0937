// The media module: reads one opened file with libavformat and describes it through the plain structs
// of MediaModuleInterface.h. It is its own shared object so that only commands that read media load
// FFmpeg and the libraries it pulls in.
//
// Opening is deliberately narrow, because the files come from anywhere: the bytes come from the one
// descriptor the caller opened, only audio and video containers are read (formats that refer to other
// files or addresses are named as such), every nested open is refused, reading stops at a budget of
// bytes and time, and FFmpeg's own log never reaches standard output or standard error.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include "Platform/Media/MediaModuleInterface.h"

namespace {

constexpr int kIOBufferSize = 32 * 1024;

// FFmpeg logs through one process-wide callback. Nothing of it may reach the terminal; the last error
// line logged on a thread while it opens a file is kept, because it often names the cause that the
// error code alone does not ("moov atom not found"). The captures are found by thread in a small list
// rather than through thread_local: the sanitizers' leak checker of g++ 12 crashes on the dynamic TLS
// of a module loaded with dlopen.
struct ActiveCapture {
  std::thread::id thread;
  std::string* line;
};

std::mutex& capturesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<ActiveCapture>& activeCaptures() {
  static std::vector<ActiveCapture> captures;
  return captures;
}

void captureLog(void* /*context*/, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR || format == nullptr) return;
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
  if (text.empty()) return;
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard lock(capturesMutex());
  std::vector<ActiveCapture>& captures = activeCaptures();
  for (auto it = captures.rbegin(); it != captures.rend(); ++it) {
    if (it->thread == self) {
      *it->line = std::move(text);
      return;
    }
  }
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
  LogCapture() {
    std::lock_guard lock(capturesMutex());
    activeCaptures().push_back({std::this_thread::get_id(), &line_});
  }
  ~LogCapture() {
    std::lock_guard lock(capturesMutex());
    std::vector<ActiveCapture>& captures = activeCaptures();
    for (auto it = captures.rbegin(); it != captures.rend(); ++it) {
      if (it->line == &line_) {
        captures.erase(std::next(it).base());
        break;
      }
    }
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // Read and cleared by the thread that owns the capture, under the same lock as the callback's write.
  std::string line() const {
    std::lock_guard lock(capturesMutex());
    return line_;
  }
  void clear() {
    std::lock_guard lock(capturesMutex());
    line_.clear();
  }

 private:
  std::string line_;
};

std::string describeAVError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return "error " + std::to_string(code);
  return text;
}

// Copies printable ASCII into a fixed field, always terminated.
template <std::size_t N>
void copyText(char (&field)[N], std::string_view text) {
  std::size_t length = 0;
  for (char ch : text) {
    if (length + 1 >= N) break;
    unsigned char byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7f) field[length++] = ch;
  }
  field[length] = '\0';
}

// The bytes of the one file that was opened; the demuxer reads nothing else. Raw-stream demuxers that
// meet zeros (a preallocated download) find no frame and would read to the end of the file, so reads
// stop at a budget of bytes and time.
struct FileSource {
  int fd = -1;
  int64_t size = 0;
  int64_t position = 0;
  uint64_t bytesRead = 0;
  uint64_t budgetBytes = 0;
  std::chrono::steady_clock::time_point deadline;
  bool budgetSpent = false;
  bool outOfTime = false;

  bool spent() {
    if (budgetSpent) return true;
    if (bytesRead >= budgetBytes) {
      budgetSpent = true;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      budgetSpent = true;
      outOfTime = true;
    }
    return budgetSpent;
  }
};

int readSource(void* opaque, uint8_t* buffer, int size) {
  auto* source = static_cast<FileSource*>(opaque);
  if (size <= 0) return 0;
  if (source->spent()) return AVERROR_EXIT;
  uint64_t allowed = source->budgetBytes - source->bytesRead;
  std::size_t want = static_cast<std::size_t>(size);
  if (want > allowed) want = static_cast<std::size_t>(allowed);
  for (;;) {
    ssize_t count = ::pread(source->fd, buffer, want, source->position);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return AVERROR(errno);
    if (count == 0) return AVERROR_EOF;
    source->position += count;
    source->bytesRead += static_cast<uint64_t>(count);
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

// Also stops demuxers that spin on their buffer without asking for more bytes.
int interruptWhenSpent(void* opaque) { return static_cast<FileSource*>(opaque)->spent() ? 1 : 0; }

// Demuxers and nested reads must never reach another file or an address.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// Formats whose demuxer opens other files or network addresses, or runs scripts (vobsub opens the .sub
// file beside an .idx index). They are named in the failure, because the file may well be a valid one.
bool refersToOtherFiles(const AVInputFormat* format) {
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

// The audio and video containers the format catalog lists, and the raw streams such files are often
// saved as. Pictures, subtitle files, playlists and the remaining few hundred demuxers are not media
// here, and a crafted file cannot reach them.
bool isAudioOrVideoContainer(const AVInputFormat* format) {
  static constexpr std::string_view allowed[] = {
      "mov,mp4,m4a,3gp,3g2,mj2",  // MP4, MOV, M4V, M4A, 3GP
      "matroska,webm",
      "avi",
      "mpegts",
      "mpeg",       // program streams, VOB
      "mpegvideo",  // raw MPEG-1/2 video
      "flv",
      "ogg",
      "asf",  // WMV, WMA
      "rm",
      "mxf",
      "dv",
      "wav",
      "w64",
      "aiff",
      "caf",
      "mp3",
      "aac",
      "flac",
      "ac3",
      "eac3",
      "dts",
      "dtshd",
      "amr",
      "ape",
      "wv",
      "au",
      "h264",
      "hevc",
      "m4v",  // raw MPEG-4 part 2 video
  };
  std::string_view name = format->name ? format->name : "";
  for (std::string_view candidate : allowed) {
    if (name == candidate) return true;
  }
  return false;
}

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

// The sample-description code the MP4 family uses for a codec, for containers that store none; 0 when
// there is none.
uint32_t mp4FamilyCode(const AVCodecParameters& parameters) {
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
  if (tables == nullptr) return 0;
  unsigned int tag = av_codec_get_tag(tables, parameters.codec_id);
  return tag == 0 ? 0 : fromFFmpegTag(tag);
}

uint32_t formatCodeOf(const AVCodecParameters& parameters, bool isMP4Family) {
  uint32_t stored = parameters.codec_tag;
  // MP4 and QuickTime store the sample description's code. Elsewhere a tag is often a number (a WAVE
  // format, an MPEG-TS stream type) rather than four characters; only a readable one is a stored code.
  if (stored != 0 && (isMP4Family || isPrintableFourCC(stored))) return fromFFmpegTag(stored);
  return mp4FamilyCode(parameters);
}

int32_t kindOf(const AVStream& stream) {
  switch (stream.codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      // Cover art and thumbnails are not video tracks.
      if (stream.disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS)) {
        return STREVIO_MEDIA_TRACK_OTHER;
      }
      return STREVIO_MEDIA_TRACK_VIDEO;
    case AVMEDIA_TYPE_AUDIO:
      return STREVIO_MEDIA_TRACK_AUDIO;
    case AVMEDIA_TYPE_SUBTITLE:
      return stream.codecpar->codec_id == AV_CODEC_ID_EIA_608 ? STREVIO_MEDIA_TRACK_CLOSED_CAPTION
                                                              : STREVIO_MEDIA_TRACK_SUBTITLE;
    default:
      return STREVIO_MEDIA_TRACK_OTHER;
  }
}

bool lacksParameters(const AVStream& stream) {
  const AVCodecParameters& p = *stream.codecpar;
  switch (kindOf(stream)) {
    case STREVIO_MEDIA_TRACK_VIDEO:
      return p.codec_id == AV_CODEC_ID_NONE || p.width <= 0 || p.height <= 0 || stream.avg_frame_rate.num <= 0 ||
             stream.avg_frame_rate.den <= 0;
    case STREVIO_MEDIA_TRACK_AUDIO:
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

StrevioMediaTrackInfo describeTrack(const AVFormatContext& format, AVStream& stream, bool isMP4Family) {
  const AVCodecParameters& p = *stream.codecpar;
  StrevioMediaTrackInfo track{};
  track.kind = kindOf(stream);
  track.formatCode = formatCodeOf(p, isMP4Family);
  track.hasFormatCode = track.formatCode != 0;
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  std::memcpy(track.transform, identity, sizeof identity);

  if (track.kind == STREVIO_MEDIA_TRACK_VIDEO) {
    if (p.width > 0 && p.height > 0) {
      double width = p.width;
      AVRational aspect = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(&format), &stream, nullptr);
      if (aspect.num > 0 && aspect.den > 0) width = width * aspect.num / aspect.den;
      track.hasNaturalSize = 1;
      track.naturalWidth = width;
      track.naturalHeight = p.height;
    }
    std::size_t matrixSize = 0;
    const uint8_t* matrixData = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    if (matrixData != nullptr && matrixSize >= 9 * sizeof(int32_t)) {
      int32_t matrix[9];
      std::memcpy(matrix, matrixData, sizeof matrix);
      // Rows (a b u), (c d v), (x y w); a, b, c, d, x and y in 16.16 fixed point.
      constexpr double one = 65536.0;
      const double transform[6] = {matrix[0] / one, matrix[1] / one, matrix[3] / one,
                                   matrix[4] / one, matrix[6] / one, matrix[7] / one};
      std::memcpy(track.transform, transform, sizeof transform);
    }
    if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0) {
      track.nominalFrameRate = av_q2d(stream.avg_frame_rate);
    }
    AVColorTransferCharacteristic transfer = p.color_trc;
    if (transfer == AVCOL_TRC_UNSPECIFIED) transfer = transferFromParameterSets(p);
    if (transfer != AVCOL_TRC_UNSPECIFIED && transfer != AVCOL_TRC_RESERVED && transfer != AVCOL_TRC_RESERVED0) {
      if (const char* name = av_color_transfer_name(transfer)) copyText(track.transferFunction, name);
    }
    bool dolbyVision = av_stream_get_side_data(&stream, AV_PKT_DATA_DOVI_CONF, nullptr) != nullptr;
    track.containsHDRVideo = transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67 || dolbyVision;
  } else if (track.kind == STREVIO_MEDIA_TRACK_AUDIO) {
    if (p.sample_rate > 0 || p.ch_layout.nb_channels > 0) {
      track.hasAudioFormat = 1;
      track.sampleRate = p.sample_rate > 0 ? p.sample_rate : 0;
      track.channelsPerFrame = static_cast<uint32_t>(p.ch_layout.nb_channels > 0 ? p.ch_layout.nb_channels : 0);
    }
  }
  return track;
}

bool durationOf(const AVFormatContext& format, double& seconds) {
  if (format.duration != AV_NOPTS_VALUE && format.duration >= 0) {
    seconds = static_cast<double>(format.duration) / AV_TIME_BASE;
    return true;
  }
  bool found = false;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream& stream = *format.streams[i];
    if (stream.duration == AV_NOPTS_VALUE || stream.duration < 0 || stream.time_base.den <= 0) continue;
    double candidate = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    if (std::isfinite(candidate) && (!found || candidate > seconds)) {
      seconds = candidate;
      found = true;
    }
  }
  return found;
}

std::string budgetCause(const FileSource& source, uint64_t budgetBytes, double budgetSeconds) {
  char text[160];
  if (source.outOfTime) {
    std::snprintf(text, sizeof text, "no media description was found within %.0f seconds of reading", budgetSeconds);
  } else {
    std::snprintf(text, sizeof text, "no media description was found within the first %llu MiB",
                  static_cast<unsigned long long>(budgetBytes >> 20));
  }
  return text;
}

int32_t finish(StrevioMediaResult& result, int32_t status, std::string_view cause = {}) {
  result.status = status;
  copyText(result.cause, cause);
  return status;
}

int32_t readMedia(const StrevioMediaRequest& request, StrevioMediaResult& result) {
  silenceFFmpegLog();
  LogCapture log;

  FileSource source;
  source.fd = request.fd;
  source.size = request.fileSize;
  source.budgetBytes = request.readBudgetBytes;
  double seconds = std::isfinite(request.readBudgetSeconds) && request.readBudgetSeconds > 0
                       ? std::min(request.readBudgetSeconds, 86400.0)
                       : 0.0;
  source.deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(seconds));
  struct BytesReadNote {
    const FileSource& source;
    StrevioMediaResult& result;
    ~BytesReadNote() { result.bytesRead = source.bytesRead; }
  } note{source, result};

  const char* fileName = request.fileName != nullptr ? request.fileName : "";
  auto failure = [&](int32_t status, int code) {
    if (source.budgetSpent) {
      return finish(result, STREVIO_MEDIA_UNREADABLE,
                    budgetCause(source, request.readBudgetBytes, request.readBudgetSeconds));
    }
    std::string cause = describeAVError(code);
    if (std::string logged = log.line(); !logged.empty()) cause += " (" + logged + ")";
    return finish(result, status, cause);
  };

  auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
  if (buffer == nullptr) return failure(STREVIO_MEDIA_UNREADABLE, AVERROR(ENOMEM));
  IOContextPtr io(avio_alloc_context(buffer, kIOBufferSize, 0, &source, readSource, nullptr, seekSource));
  if (!io) {
    av_free(buffer);
    return failure(STREVIO_MEDIA_UNREADABLE, AVERROR(ENOMEM));
  }

  // Decide the format before any demuxer runs, so that a refused one never reads its header.
  const AVInputFormat* inputFormat = nullptr;
  int probed = av_probe_input_buffer2(io.get(), &inputFormat, fileName, nullptr, 0, 0);
  if (probed < 0 || inputFormat == nullptr) {
    if (probed == AVERROR_EOF) probed = AVERROR_INVALIDDATA;  // an empty file
    return failure(STREVIO_MEDIA_UNSUPPORTED_MEDIA, probed < 0 ? probed : AVERROR_INVALIDDATA);
  }
  const char* formatName = inputFormat->name ? inputFormat->name : "unknown";
  if (refersToOtherFiles(inputFormat)) {
    return finish(
        result, STREVIO_MEDIA_REFUSED_FORMAT,
        std::string("its format (") + formatName + ") refers to other files or addresses and is not inspected");
  }
  if (!isAudioOrVideoContainer(inputFormat)) {
    return finish(result, STREVIO_MEDIA_UNSUPPORTED_MEDIA,
                  std::string("its format (") + formatName + ") is not an audio or video container");
  }

  AVFormatContext* rawContext = avformat_alloc_context();
  if (rawContext == nullptr) return failure(STREVIO_MEDIA_UNREADABLE, AVERROR(ENOMEM));
  rawContext->pb = io.get();
  rawContext->flags |= AVFMT_FLAG_CUSTOM_IO;
  rawContext->io_open = refuseNestedOpen;
  rawContext->interrupt_callback = AVIOInterruptCB{interruptWhenSpent, &source};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  log.clear();
  int opened = avformat_open_input(&rawContext, fileName, inputFormat, &options);
  av_dict_free(&options);
  if (opened < 0) return failure(STREVIO_MEDIA_UNSUPPORTED_MEDIA, opened);  // rawContext was freed
  FormatContextPtr context(rawContext);

  // Containers with a full header (MP4, Matroska) describe every track without reading media data;
  // reading packets is only needed where the header leaves something out.
  double duration = 0;
  bool needsStreamInfo =
      (context->ctx_flags & AVFMTCTX_NOHEADER) || context->nb_streams == 0 || !durationOf(*context, duration);
  for (unsigned i = 0; i < context->nb_streams && !needsStreamInfo; ++i) {
    needsStreamInfo = lacksParameters(*context->streams[i]);
  }
  if (needsStreamInfo) {
    // A failure here leaves some parameters unknown; what the header gave is still reported, unless the
    // budget ran out, which says the file is no media that can be described.
    avformat_find_stream_info(context.get(), nullptr);
    if (source.budgetSpent) return failure(STREVIO_MEDIA_UNREADABLE, AVERROR_EXIT);
  }

  copyText(result.formatName, formatName);
  result.hasDuration = durationOf(*context, duration);
  result.durationSeconds = result.hasDuration ? duration : 0;
  bool isMP4Family = std::string_view(formatName) == "mov,mp4,m4a,3gp,3g2,mj2";
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    StrevioMediaTrackInfo track = describeTrack(*context, *context->streams[i], isMP4Family);
    if (request.addTrack != nullptr) request.addTrack(request.trackContext, &track);
  }
  return finish(result, STREVIO_MEDIA_OK);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t strevio_media_read_v1(const StrevioMediaRequest* request,
                                                                                StrevioMediaResult* result) {
  if (result == nullptr) return STREVIO_MEDIA_UNREADABLE;
  std::memset(result, 0, sizeof *result);
  if (request == nullptr || request->fd < 0) return finish(*result, STREVIO_MEDIA_UNREADABLE, "no file was given");
  // Nothing may unwind into the caller, which may have been built by another compiler.
  try {
    return readMedia(*request, *result);
  } catch (const std::bad_alloc&) {
    return finish(*result, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  } catch (...) {
    return finish(*result, STREVIO_MEDIA_UNREADABLE, "the media module failed");
  }
}
