#pragma once
// What every operation of the media module shares: FFmpeg's log kept away from the terminal, and the
// one safe way to open the caller's file. Only the bytes of the descriptor the caller opened are read,
// only audio and video containers are opened (formats that refer to other files or addresses are
// named as such), every nested open is refused, and reading stops at a budget of bytes and time.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "Platform/Media/MediaModuleInterface.h"

namespace strevio_media {

// Routes FFmpeg's log into the captures below; idempotent.
void silenceFFmpegLog();

// Keeps the last error line FFmpeg logs on this thread while the capture lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::string line() const;
  void clear();

 private:
  std::string line_;
};

std::string describeAVError(int code);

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

  bool spent();
  // A new budget from now on; 0 bytes or seconds for no bound.
  void renewBudget(uint64_t bytes, double seconds);
};

std::chrono::steady_clock::time_point deadlineAfter(double seconds);

bool refersToOtherFiles(const AVInputFormat* format);
bool isAudioOrVideoContainer(const AVInputFormat* format);

struct IOContextDeleter {
  void operator()(AVIOContext* context) const;
};
struct FormatContextDeleter {
  void operator()(AVFormatContext* context) const;
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using IOContextPtr = std::unique_ptr<AVIOContext, IOContextDeleter>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// A file opened for an operation. Not movable: FFmpeg holds the source's address.
struct OpenedInput {
  FileSource source;
  IOContextPtr io;
  FormatContextPtr context;
  std::string formatName;
  // Set by openInput when it fails.
  int32_t status = STREVIO_MEDIA_OK;
  std::string cause;

  OpenedInput() = default;
  OpenedInput(const OpenedInput&) = delete;
  OpenedInput& operator=(const OpenedInput&) = delete;
};

// Opens the file and reads its description (every stream's parameters, unless `describeFully` is
// false and the header tells enough). After a successful open the work budget of the input applies.
bool openInput(const StrevioMediaInput& input, OpenedInput& opened, LogCapture& log, bool describeFully);

// The cause of a failure with code `code` during the work: the budget, else FFmpeg's text and its log.
std::string failureCause(const OpenedInput& opened, const LogCapture& log, int code);

// A decoder opened on the stream's parameters, one thread; null when there is none.
CodecContextPtr openDecoder(const AVStream& stream);

// One step of a decode loop: hands the stream's next packet to the decoder or, at the end of the
// input, starts draining it. A read or send error is kept in `failure` and the loop goes on: after a
// damaged packet the next may still decode.
void feedDecoder(AVFormatContext& input, int streamIndex, AVCodecContext& decoder, AVPacket& packet, bool& draining,
                 int& failure);

}  // namespace strevio_media
