#include "Platform/Media/Module/FFmpegInput.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace strevio_media {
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

// Never destroyed: a worker may still be inside FFmpeg, logging, while the process runs its exit handlers.
std::mutex& capturesMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::vector<ActiveCapture>& activeCaptures() {
  static auto* captures = new std::vector<ActiveCapture>;
  return *captures;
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

}  // namespace

void silenceFFmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback(captureLog);
  });
}

LogCapture::LogCapture() {
  std::lock_guard lock(capturesMutex());
  activeCaptures().push_back({std::this_thread::get_id(), &line_});
}

LogCapture::~LogCapture() {
  std::lock_guard lock(capturesMutex());
  std::vector<ActiveCapture>& captures = activeCaptures();
  for (auto it = captures.rbegin(); it != captures.rend(); ++it) {
    if (it->line == &line_) {
      captures.erase(std::next(it).base());
      break;
    }
  }
}

// Read and cleared by the thread that owns the capture, under the same lock as the callback's write.
std::string LogCapture::line() const {
  std::lock_guard lock(capturesMutex());
  return line_;
}

void LogCapture::clear() {
  std::lock_guard lock(capturesMutex());
  line_.clear();
}

std::string describeAVError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return "error " + std::to_string(code);
  return text;
}

bool FileSource::spent() {
  if (budgetSpent) return true;
  if (bytesRead >= budgetBytes) {
    budgetSpent = true;
  } else if (std::chrono::steady_clock::now() >= deadline) {
    budgetSpent = true;
    outOfTime = true;
  }
  return budgetSpent;
}

std::chrono::steady_clock::time_point deadlineAfter(double seconds) {
  double bounded = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 86400.0 * 365) : 0.0;
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounded));
}

void FileSource::renewBudget(uint64_t bytes, double seconds) {
  budgetBytes = bytes == 0 ? UINT64_MAX : (UINT64_MAX - bytesRead < bytes ? UINT64_MAX : bytesRead + bytes);
  deadline = deadlineAfter(std::isfinite(seconds) && seconds > 0 ? seconds : 86400.0 * 365);
}

namespace {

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

}  // namespace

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

void IOContextDeleter::operator()(AVIOContext* context) const {
  if (context == nullptr) return;
  av_freep(&context->buffer);
  avio_context_free(&context);
}

void FormatContextDeleter::operator()(AVFormatContext* context) const { avformat_close_input(&context); }

namespace {

bool lacksParameters(const AVStream& stream) {
  const AVCodecParameters& p = *stream.codecpar;
  switch (p.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      if (stream.disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS)) return false;
      return p.codec_id == AV_CODEC_ID_NONE || p.width <= 0 || p.height <= 0 || stream.avg_frame_rate.num <= 0 ||
             stream.avg_frame_rate.den <= 0;
    case AVMEDIA_TYPE_AUDIO:
      return p.codec_id == AV_CODEC_ID_NONE || p.sample_rate <= 0 || p.ch_layout.nb_channels <= 0;
    default:
      return false;
  }
}

bool headerTellsDuration(const AVFormatContext& format) {
  if (format.duration != AV_NOPTS_VALUE && format.duration >= 0) return true;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream& stream = *format.streams[i];
    if (stream.duration != AV_NOPTS_VALUE && stream.duration >= 0 && stream.time_base.den > 0) return true;
  }
  return false;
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

}  // namespace

bool openInput(const StrevioMediaInput& input, OpenedInput& opened, LogCapture& log, bool describeFully) {
  silenceFFmpegLog();
  FileSource& source = opened.source;
  source.fd = input.fd;
  source.size = input.fileSize;
  source.budgetBytes = input.readBudgetBytes;
  source.deadline = deadlineAfter(input.readBudgetSeconds);

  auto fail = [&](int32_t status, int code) {
    opened.status = source.budgetSpent ? STREVIO_MEDIA_UNREADABLE : status;
    if (source.budgetSpent) {
      opened.cause = budgetCause(source, input.readBudgetBytes, input.readBudgetSeconds);
    } else {
      opened.cause = describeAVError(code);
      if (std::string logged = log.line(); !logged.empty()) opened.cause += " (" + logged + ")";
    }
    return false;
  };
  auto refuse = [&](int32_t status, std::string cause) {
    opened.status = status;
    opened.cause = std::move(cause);
    return false;
  };

  const char* fileName = input.fileName != nullptr ? input.fileName : "";
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
  if (buffer == nullptr) return fail(STREVIO_MEDIA_UNREADABLE, AVERROR(ENOMEM));
  opened.io.reset(avio_alloc_context(buffer, kIOBufferSize, 0, &source, readSource, nullptr, seekSource));
  if (!opened.io) {
    av_free(buffer);
    return fail(STREVIO_MEDIA_UNREADABLE, AVERROR(ENOMEM));
  }

  // Decide the format before any demuxer runs, so that a refused one never reads its header.
  const AVInputFormat* inputFormat = nullptr;
  int probed = av_probe_input_buffer2(opened.io.get(), &inputFormat, fileName, nullptr, 0, 0);
  if (probed < 0 || inputFormat == nullptr) {
    if (probed == AVERROR_EOF) probed = AVERROR_INVALIDDATA;  // an empty file
    return fail(STREVIO_MEDIA_UNSUPPORTED_MEDIA, probed < 0 ? probed : AVERROR_INVALIDDATA);
  }
  opened.formatName = inputFormat->name ? inputFormat->name : "unknown";
  if (refersToOtherFiles(inputFormat)) {
    return refuse(STREVIO_MEDIA_REFUSED_FORMAT,
                  "its format (" + opened.formatName + ") refers to other files or addresses and is not inspected");
  }
  if (!isAudioOrVideoContainer(inputFormat)) {
    return refuse(STREVIO_MEDIA_UNSUPPORTED_MEDIA,
                  "its format (" + opened.formatName + ") is not an audio or video container");
  }

  AVFormatContext* rawContext = avformat_alloc_context();
  if (rawContext == nullptr) return fail(STREVIO_MEDIA_UNREADABLE, AVERROR(ENOMEM));
  rawContext->pb = opened.io.get();
  rawContext->flags |= AVFMT_FLAG_CUSTOM_IO;
  rawContext->io_open = refuseNestedOpen;
  rawContext->interrupt_callback = AVIOInterruptCB{interruptWhenSpent, &source};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  log.clear();
  int result = avformat_open_input(&rawContext, fileName, inputFormat, &options);
  av_dict_free(&options);
  if (result < 0) return fail(STREVIO_MEDIA_UNSUPPORTED_MEDIA, result);  // rawContext was freed
  opened.context.reset(rawContext);

  // Containers with a full header (MP4, Matroska) describe every track without reading media data;
  // reading packets is only needed where the header leaves something out.
  AVFormatContext& context = *opened.context;
  bool needsStreamInfo = describeFully || (context.ctx_flags & AVFMTCTX_NOHEADER) || context.nb_streams == 0 ||
                         !headerTellsDuration(context);
  for (unsigned i = 0; i < context.nb_streams && !needsStreamInfo; ++i) {
    needsStreamInfo = lacksParameters(*context.streams[i]);
  }
  if (needsStreamInfo) {
    // A failure here leaves some parameters unknown; what the header gave is still reported, unless the
    // budget ran out, which says the file is no media that can be described.
    avformat_find_stream_info(&context, nullptr);
    if (source.budgetSpent) return fail(STREVIO_MEDIA_UNREADABLE, AVERROR_EXIT);
  }
  source.renewBudget(input.workBudgetBytes, input.workBudgetSeconds);
  return true;
}

std::string failureCause(const OpenedInput& opened, const LogCapture& log, int code) {
  if (opened.source.budgetSpent) {
    return opened.source.outOfTime ? "reading took longer than its budget" : "reading went past its budget";
  }
  std::string cause = describeAVError(code);
  if (std::string logged = log.line(); !logged.empty()) cause += " (" + logged + ")";
  return cause;
}

CodecContextPtr openDecoder(const AVStream& stream) {
  const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
  if (decoder == nullptr) return nullptr;
  CodecContextPtr context(avcodec_alloc_context3(decoder));
  if (!context) return nullptr;
  if (avcodec_parameters_to_context(context.get(), stream.codecpar) < 0) return nullptr;
  context->pkt_timebase = stream.time_base;
  context->thread_count = 1;
  if (avcodec_open2(context.get(), decoder, nullptr) < 0) return nullptr;
  return context;
}

void feedDecoder(AVFormatContext& input, int streamIndex, AVCodecContext& decoder, AVPacket& packet, bool& draining,
                 int& failure) {
  if (draining) return;
  const int read = av_read_frame(&input, &packet);
  if (read < 0) {
    draining = true;
    avcodec_send_packet(&decoder, nullptr);
    if (read != AVERROR_EOF) failure = read;
    return;
  }
  if (packet.stream_index == streamIndex) {
    const int sent = avcodec_send_packet(&decoder, &packet);
    if (sent < 0 && sent != AVERROR(EAGAIN)) failure = sent;
  }
  av_packet_unref(&packet);
}

}  // namespace strevio_media
