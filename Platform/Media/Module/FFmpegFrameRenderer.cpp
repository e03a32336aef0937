// One picture of a file's first video track: seek to the keyframe before the wanted time, decode
// forward to the picture the tolerances accept, scale it to the bound, turn it as the display matrix
// says, as RGBA. And the PNG encoder for such pictures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "Platform/Media/Module/FFmpegInput.h"
#include "Platform/Media/Module/FFmpegOperations.h"

namespace strevio_media {
namespace {

// Pictures beyond this many pixels a side are refused: a damaged header must not ask for gigabytes.
constexpr int kLargestSide = 16384;

// Lets a unique_ptr free the scaler on whichever return renderFrame takes.
struct ScalerDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Index of the first stream that holds moving pictures, or -1, which renderFrame reports as a
// missing track.
int videoStreamOf(const AVFormatContext& context) {
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& stream = *context.streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    // Cover art and timed thumbnails are also stored as video streams; without this test, an audio
    // file with a cover would yield its cover as the picture.
    if (stream.disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS)) continue;
    return static_cast<int>(i);
  }
  return -1;
}

// A quarter-turn or flip as integers: (x, y) -> (a*x + c*y, b*x + d*y). Identity when the matrix is
// no such turn (a skew or a free angle is not applied).
struct Turn {
  int a = 1, b = 0, c = 0, d = 1;
  // Testing one coefficient is enough, because turnOf lets through only matrices where either a
  // and d or b and c are the non-zero pair.
  bool swapsSides() const { return a == 0; }
};

// Reads the stream's display matrix and reduces its four rotation entries to -1, 0 or 1. A
// missing, short or unsuitable matrix gives the identity, so the picture is then delivered as it
// was decoded.
Turn turnOf(const AVStream& stream) {
  Turn turn;
  std::size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (data == nullptr || size < 9 * sizeof(int32_t)) return turn;
  int32_t matrix[9];
  // The side data is a plain byte block that belongs to the stream; copying it gives properly
  // aligned integers.
  std::memcpy(matrix, data, sizeof matrix);
  // The entries are 16.16 fixed point: 65536 becomes 1 and -65536 becomes -1, while 32768 is 0.5
  // and makes the whole matrix unsuitable. The small tolerance absorbs rounding in the stored
  // values.
  auto unit = [](int32_t value, int& out) {
    double v = value / 65536.0;
    if (std::fabs(v) < 1e-3) {
      out = 0;
    } else if (std::fabs(std::fabs(v) - 1) < 1e-3) {
      out = v > 0 ? 1 : -1;
    } else {
      return false;
    }
    return true;
  };
  Turn candidate;
  if (!unit(matrix[0], candidate.a) || !unit(matrix[1], candidate.b) || !unit(matrix[3], candidate.c) ||
      !unit(matrix[4], candidate.d)) {
    return turn;
  }
  // Entries can each be a unit and still form no turn, such as a shear with a, b and d all 1, so
  // just the two patterns that map the pixel grid onto itself pass.
  bool orthogonal = (candidate.a != 0 && candidate.d != 0 && candidate.b == 0 && candidate.c == 0) ||
                    (candidate.a == 0 && candidate.d == 0 && candidate.b != 0 && candidate.c != 0);
  return orthogonal ? candidate : turn;
}

// RGBA pixels of width w and height h turned into the display orientation.
std::vector<uint8_t> turned(const std::vector<uint8_t>& pixels, int w, int h, const Turn& t, int& outW, int& outH) {
  outW = t.swapsSides() ? h : w;
  outH = t.swapsSides() ? w : h;
  // With a and d both 1, the matrices turnOf accepts have b and c at 0, so this is the identity.
  if (t.a == 1 && t.d == 1) return pixels;
  std::vector<uint8_t> out(pixels.size());
  // The lowest coordinates the turn produces, subtracted below so that the result starts at 0. For
  // a 4 by 2 picture with a=0, b=1, c=-1, d=0, minX is -1 and minY is 0: pixel (0, 0) lands at (1,
  // 0) and pixel (3, 1) at (0, 3) of a 2 by 4 result.
  const int minX = std::min(0, t.a * (w - 1)) + std::min(0, t.c * (h - 1));
  const int minY = std::min(0, t.b * (w - 1)) + std::min(0, t.d * (h - 1));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int X = t.a * x + t.c * y - minX;
      int Y = t.b * x + t.d * y - minY;
      std::memcpy(&out[(static_cast<std::size_t>(Y) * outW + X) * 4],
                  &pixels[(static_cast<std::size_t>(y) * w + x) * 4], 4);
    }
  }
  return out;
}

double secondsOf(int64_t timestamp, AVRational base) { return static_cast<double>(timestamp) * av_q2d(base); }

// Decodes forward from the current position and keeps the picture the tolerances accept: the first
// at or after (seconds - before) that is not past (seconds + after); else the last one shown before;
// past the end, the last one there is.
int decodeChosen(AVFormatContext& context, int streamIndex, AVCodecContext& decoder, double seconds, double before,
                 double after, AVFrame& chosen, bool& haveChosen) {
  const AVStream& stream = *context.streams[streamIndex];
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) return AVERROR(ENOMEM);
  bool draining = false;
  int failure = 0;
  for (;;) {
    // Sends at most one packet, and the inner loop then takes out every picture that is ready, so
    // the decoder has room for the next packet. At the end of the file, or on a read error, it
    // starts draining so that pictures still held back come out.
    feedDecoder(context, streamIndex, decoder, *packet, draining, failure);
    for (;;) {
      int received = avcodec_receive_frame(&decoder, frame.get());
      if (received == AVERROR(EAGAIN)) break;
      // The decoder is empty: the last picture kept is the answer for a time past the end. Without
      // one, the remembered error explains the failure better than the general code.
      if (received == AVERROR_EOF) return haveChosen ? 0 : (failure != 0 ? failure : AVERROR_INVALIDDATA);
      if (received < 0) {
        // A decoding error is remembered rather than returned, because later packets may still
        // give a picture.
        failure = received;
        break;
      }
      int64_t timestamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
      // A picture without a timestamp counts as being at the wanted time and is therefore accepted
      // at once.
      double time = timestamp == AV_NOPTS_VALUE ? seconds : secondsOf(timestamp, stream.time_base);
      // With pictures at 0, 0.04 and 0.08 s, a wanted time of 0.05 and no tolerance, 0.08 is too
      // late and 0.04 stays. With 0.04 allowed after, 0.08 is taken instead. A first picture that
      // is already too late is still kept, as there is nothing earlier.
      if (time > seconds + after && haveChosen) {
        av_frame_unref(frame.get());
        return 0;  // the picture shown at `seconds` is the one kept
      }
      // av_frame_move_ref overwrites its target without releasing it, so the earlier picture must
      // be let go first or its buffers would leak.
      av_frame_unref(&chosen);
      av_frame_move_ref(&chosen, frame.get());
      haveChosen = true;
      if (time >= seconds - before) return 0;
    }
    if (draining && !haveChosen && failure != 0) return failure;
  }
}

}  // namespace

// Opens the file, seeks, lets decodeChosen pick the picture, then scales and converts it before
// turning it. Pixels go out in one call after all other steps have succeeded, so a failed request
// has delivered none.
int32_t renderFrame(const StrevioMediaFrameRequest& request, StrevioMediaOutcome& outcome) {
  LogCapture log;
  OpenedInput opened;
  if (!openInput(request.input, opened, log, true)) return finishOutcome(outcome, opened.status, opened.cause.c_str());
  AVFormatContext& context = *opened.context;
  int streamIndex = videoStreamOf(context);
  if (streamIndex < 0) return finishOutcome(outcome, STREVIO_MEDIA_NO_TRACK, "it has no video track");
  AVStream& stream = *context.streams[streamIndex];
  // Discarding the other streams lets the demuxer skip their packets, which saves work and read
  // budget.
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex) context.streams[i]->discard = AVDISCARD_ALL;
  }
  CodecContextPtr decoder = openDecoder(stream);
  if (!decoder) return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "its video cannot be decoded");

  // Negative, infinite and NaN values all become 0, so the comparisons in decodeChosen work on
  // finite numbers.
  double seconds = std::isfinite(request.seconds) && request.seconds > 0 ? request.seconds : 0;
  double before = std::isfinite(request.toleranceBefore) && request.toleranceBefore > 0 ? request.toleranceBefore : 0;
  double after = std::isfinite(request.toleranceAfter) && request.toleranceAfter > 0 ? request.toleranceAfter : 0;
  // Keeps the division below within int64_t, since converting a larger double is undefined. Even
  // with a time base of 1/1000000000 the result is 1e18, which fits.
  seconds = std::min(seconds, 1e9);

  // The keyframe at or before the wanted time; a file that cannot seek is decoded from its start.
  if (stream.time_base.num > 0 && stream.time_base.den > 0) {
    // Requests count from the start of the stream, but its timestamps may not start at 0. At
    // 1/90000, 2.5 s is 225000; with a start time of 9000 the seek goes to 234000.
    int64_t target = static_cast<int64_t>(std::floor(seconds / av_q2d(stream.time_base)));
    if (stream.start_time != AV_NOPTS_VALUE) target += stream.start_time;
    if (av_seek_frame(&context, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0) {
      av_seek_frame(&context, streamIndex, stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0,
                    AVSEEK_FLAG_BACKWARD);
    }
  }
  double startOffset = stream.start_time != AV_NOPTS_VALUE ? secondsOf(stream.start_time, stream.time_base) : 0;

  FramePtr chosen(av_frame_alloc());
  if (!chosen) return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  bool haveChosen = false;
  // Drops messages from opening and seeking, so that a line quoted in the failure below comes from
  // decoding.
  log.clear();
  int decoded = decodeChosen(context, streamIndex, *decoder, seconds + startOffset, before, after, *chosen, haveChosen);
  if (!haveChosen) {
    // A spent budget says nothing about whether the video can be decoded, so it is reported as
    // unreadable instead.
    return finishOutcome(outcome, opened.source.budgetSpent ? STREVIO_MEDIA_UNREADABLE : STREVIO_MEDIA_DECODE_FAILED,
                         ("no picture could be decoded: " + failureCause(opened, log, decoded)).c_str());
  }

  const int sourceWidth = chosen->width;
  const int sourceHeight = chosen->height;
  if (sourceWidth <= 0 || sourceHeight <= 0 || sourceWidth > kLargestSide || sourceHeight > kLargestSide) {
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "the picture has no usable size");
  }
  // The shown shape: the pixel aspect ratio applied to the width, then the turn.
  double shownWidth = sourceWidth;
  // Pixels need not be square: 720 by 576 with an aspect of 64:45 is shown 1024 wide.
  AVRational aspect = av_guess_sample_aspect_ratio(&context, &stream, chosen.get());
  if (aspect.num > 0 && aspect.den > 0) shownWidth = shownWidth * aspect.num / aspect.den;
  double shownHeight = sourceHeight;
  Turn turn = request.appliesTransform ? turnOf(stream) : Turn{};
  double displayWidth = turn.swapsSides() ? shownHeight : shownWidth;
  double displayHeight = turn.swapsSides() ? shownWidth : shownHeight;
  // Starting at 1 means the bounds can shrink a picture but not enlarge it. They apply to the
  // turned shape, while scaling happens before the turn: 1920 by 1080 with a quarter-turn and a
  // maximum width of 540 gives scale 0.5, a target of 960 by 540 and a result of 540 by 960.
  double scale = 1;
  if (request.maximumWidth > 0) scale = std::min(scale, request.maximumWidth / displayWidth);
  if (request.maximumHeight > 0) scale = std::min(scale, request.maximumHeight / displayHeight);
  // A very thin picture could round to 0 on one side, and a wide pixel aspect could push the width
  // past the limit, hence both ends of the clamp.
  int targetWidth = std::clamp(static_cast<int>(std::lround(shownWidth * scale)), 1, kLargestSide);
  int targetHeight = std::clamp(static_cast<int>(std::lround(shownHeight * scale)), 1, kLargestSide);

  std::unique_ptr<SwsContext, ScalerDeleter> scaler(
      sws_getContext(sourceWidth, sourceHeight, static_cast<AVPixelFormat>(chosen->format), targetWidth, targetHeight,
                     AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler)
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "the picture's pixel format cannot be converted");
  std::vector<uint8_t> pixels(static_cast<std::size_t>(targetWidth) * targetHeight * 4);
  // Packed RGBA uses a single plane, and a stride of exactly four bytes per pixel leaves no
  // padding, which turned and the receiver rely on.
  uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {targetWidth * 4, 0, 0, 0};
  if (sws_scale(scaler.get(), chosen->data, chosen->linesize, 0, sourceHeight, planes, strides) <= 0) {
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "the picture could not be converted");
  }
  int finalWidth = 0;
  int finalHeight = 0;
  std::vector<uint8_t> shown = turned(pixels, targetWidth, targetHeight, turn, finalWidth, finalHeight);

  int64_t timestamp = chosen->best_effort_timestamp != AV_NOPTS_VALUE ? chosen->best_effort_timestamp : chosen->pts;
  // Moves the time back to the request's scale, where the stream starts at 0; without a timestamp,
  // the requested time is reported.
  outcome.frameSeconds =
      timestamp == AV_NOPTS_VALUE ? seconds : std::max(0.0, secondsOf(timestamp, stream.time_base) - startOffset);
  outcome.width = static_cast<uint32_t>(finalWidth);
  outcome.height = static_cast<uint32_t>(finalHeight);
  if (request.addPixels == nullptr || request.addPixels(request.pixelContext, shown.data(), shown.size()) != 0) {
    return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  }
  return finishOutcome(outcome, STREVIO_MEDIA_OK, "");
}

// Encodes one picture in a single pass: one frame goes in, the encoder is flushed, and each packet
// is handed to the callback in order.
int32_t encodePNG(const StrevioMediaPNGRequest& request, StrevioMediaOutcome& outcome) {
  silenceFFmpegLog();
  // The sides are checked while still unsigned, so the casts to int and the row size of four bytes
  // per pixel cannot overflow.
  if (request.rgba == nullptr || request.width == 0 || request.height == 0 || request.width > kLargestSide ||
      request.height > kLargestSide) {
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "the picture has no usable size");
  }
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PNG);
  if (encoder == nullptr) return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "there is no PNG encoder");
  CodecContextPtr context(avcodec_alloc_context3(encoder));
  if (!context) return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  context->width = static_cast<int>(request.width);
  context->height = static_cast<int>(request.height);
  context->pix_fmt = AV_PIX_FMT_RGBA;
  // A video encoder does not open without a time base; the value has no effect on a single
  // picture.
  context->time_base = AVRational{1, 1};
  context->thread_count = 1;
  if (avcodec_open2(context.get(), encoder, nullptr) < 0) {
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "the PNG encoder could not start");
  }
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (!frame || !packet) return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  frame->width = context->width;
  frame->height = context->height;
  frame->format = AV_PIX_FMT_RGBA;
  frame->pts = 0;
  // The caller's rows are read in place; the encoder copies nothing back.
  frame->data[0] = const_cast<uint8_t*>(request.rgba);
  frame->linesize[0] = context->width * 4;
  // The null frame marks the end of input, which makes the receive loop finish with AVERROR_EOF
  // instead of asking for more.
  if (avcodec_send_frame(context.get(), frame.get()) < 0 || avcodec_send_frame(context.get(), nullptr) < 0) {
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "PNG encoding failed");
  }
  bool wrote = false;
  for (;;) {
    int received = avcodec_receive_packet(context.get(), packet.get());
    if (received == AVERROR_EOF) break;
    if (received < 0) return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "PNG encoding failed");
    // A missing callback counts as a refusal, so the function cannot report success for bytes
    // nobody received. The packet is released before the result is tested, on both paths.
    int32_t added = request.addPNG != nullptr ? request.addPNG(request.pngContext, packet->data, packet->size) : 1;
    av_packet_unref(packet.get());
    if (added != 0) return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
    wrote = true;
  }
  if (!wrote) return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "PNG encoding failed");
  outcome.width = request.width;
  outcome.height = request.height;
  return finishOutcome(outcome, STREVIO_MEDIA_OK, "");
}

}  // namespace strevio_media
