// Writing new files from one opened input: a stream copy of a time range (MP4, else MOV) and the first
// audio track encoded as AAC in M4A. Both put the index at the front. The output is opened through
// the file protocol alone.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "Platform/Media/Module/FFmpegInput.h"
#include "Platform/Media/Module/FFmpegOperations.h"

namespace strevio_media {
namespace {

// An output file under construction; a failed one is removed by the caller.
struct Output {
  // Stays null until openOutput allocates it, so an early return before that leaves the destructor
  // nothing to do.
  AVFormatContext* context = nullptr;
  ~Output() {
    if (context == nullptr) return;
    // avformat_free_context does not close the file, so it is closed here first. After a complete
    // export avio_closep has already set `pb` to null and this step is skipped.
    if (context->pb != nullptr && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};

// The explicit prefix keeps a path such as "a:b.mp4" from being parsed as a protocol name followed
// by an address. `path` must not be null; both exports check outputPath before they get here.
std::string fileURL(const char* path) { return std::string("file:") + path; }

// Opens the output through the file protocol only; the index is moved to the front by re-reading the
// same file through the same protocol.
int openOutput(Output& output, const AVOutputFormat* format, const char* path) {
  std::string url = fileURL(path);
  int created = avformat_alloc_output_context2(&output.context, format, nullptr, url.c_str());
  if (created < 0 || output.context == nullptr) return created < 0 ? created : AVERROR(ENOMEM);
  // The muxer opens the file a second time when it moves the index, and that open obeys the
  // context's list. The string must come from FFmpeg's allocator because the context frees it.
  output.context->protocol_whitelist = av_strdup("file");
  if (output.context->protocol_whitelist == nullptr) return AVERROR(ENOMEM);
  AVDictionary* options = nullptr;
  // The direct avio_open2 call below does not look at the context's list, so the same limit is
  // passed again as an option.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int opened = avio_open2(&output.context->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
  // avio_open2 takes out the options it used and leaves the rest, so the dictionary is freed on
  // success and on failure alike.
  av_dict_free(&options);
  return opened;
}

int writeHeader(Output& output) {
  AVDictionary* options = nullptr;
  // The flag only takes effect when the trailer is written: the index is complete by then and the
  // media data is moved back to make room for it.
  av_dict_set(&options, "movflags", "+faststart", 0);
  int written = avformat_write_header(output.context, &options);
  av_dict_free(&options);
  return written;
}

// Cover art and timed thumbnails are stored as video streams but are not moving pictures. Letting
// them through would make a song with a cover count as a video, and exportClip would then wait for
// a video keyframe to set its origin. Data and attachment streams fall to the default and are
// dropped.
bool isCopied(const AVStream& stream) {
  switch (stream.codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      return !(stream.disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS));
    case AVMEDIA_TYPE_AUDIO:
    case AVMEDIA_TYPE_SUBTITLE:
      return true;
    default:
      return false;
  }
}

bool holds(const AVOutputFormat* format, const AVStream& stream) {
  // The query can also answer with a negative code when the muxer cannot tell, so only an exact 1
  // counts as yes.
  return avformat_query_codec(format, stream.codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 1;
}

// The caller must rule out AV_NOPTS_VALUE first, or the marker would turn into a huge negative
// time. A timestamp of 180000 in base 1/90000 gives 2.0.
double secondsOf(int64_t timestamp, AVRational base) { return static_cast<double>(timestamp) * av_q2d(base); }

int32_t failOutput(StrevioMediaOutcome& outcome, int32_t status, const std::string& cause) {
  return finishOutcome(outcome, status, cause.c_str());
}

// Seconds counted from the start of the media, not raw file timestamps; users add the file's start
// time themselves. The defaults mean the whole file.
struct Range {
  double start = 0;
  double end = std::numeric_limits<double>::infinity();
};

// A range that is not finite or not longer than zero is ignored rather than refused, so 5 to 5
// exports the whole file. A negative start is raised to zero: -2 to 5 becomes 0 to 5.
Range rangeOf(const StrevioMediaExportRequest& request) {
  Range range;
  if (request.hasRange && std::isfinite(request.startSeconds) && std::isfinite(request.endSeconds) &&
      request.endSeconds > request.startSeconds) {
    range.start = std::max(0.0, request.startSeconds);
    range.end = request.endSeconds;
  }
  return range;
}

}  // namespace

// Copies packets without decoding them: it picks the container, creates one output stream for each
// kept input stream, writes the header, seeks, then shifts and writes packets until the range or
// the file ends. Any return before the trailer leaves a partial file, which Output closes on the
// way out.
int32_t exportClip(const StrevioMediaExportRequest& request, StrevioMediaOutcome& outcome) {
  LogCapture log;
  OpenedInput opened;
  if (!openInput(request.input, opened, log, true)) return finishOutcome(outcome, opened.status, opened.cause.c_str());
  if (request.outputPath == nullptr) return finishOutcome(outcome, STREVIO_MEDIA_WRITE_FAILED, "no output was given");
  AVFormatContext& input = *opened.context;

  // MP4 when it holds every stream that is copied; else MOV, leaving out what MOV cannot hold either.
  const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
  const AVOutputFormat* mov = av_guess_format("mov", nullptr, nullptr);
  if (mp4 == nullptr || mov == nullptr) return finishOutcome(outcome, STREVIO_MEDIA_WRITE_FAILED, "no MP4 muxer");
  bool mp4HoldsAll = true;
  bool anyPicture = false;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& stream = *input.streams[i];
    if (!isCopied(stream)) continue;
    // Subtitles have no say in the choice of container: one that MP4 cannot hold does not force
    // MOV, and is dropped in the loop that creates the streams.
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE && !holds(mp4, stream)) mp4HoldsAll = false;
    // Text subtitles other than MP4's own need conversion, which a copy does not do; they are left out.
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO || stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      // Set for sound as well as for video, so a file with audio alone passes the check below.
      anyPicture = true;
    }
  }
  if (!anyPicture) return finishOutcome(outcome, STREVIO_MEDIA_NO_TRACK, "it has no audio or video track");
  const AVOutputFormat* format = mp4HoldsAll ? mp4 : mov;

  Output output;
  int result = openOutput(output, format, request.outputPath);
  if (result < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(result));
  // Maps an input stream's index to its output stream's index, with -1 for streams left out.
  // Inputs of video, data and audio give 0, -1, 1.
  std::vector<int> mapping(input.nb_streams, -1);
  int videoIndex = -1;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    AVStream& stream = *input.streams[i];
    if (!isCopied(stream) || !holds(format, stream)) {
      stream.discard = AVDISCARD_ALL;
      continue;
    }
    AVStream* copy = avformat_new_stream(output.context, nullptr);
    if (copy == nullptr) return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
    if (avcodec_parameters_copy(copy->codecpar, stream.codecpar) < 0) {
      return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
    }
    // Keep the stored code only where the new container knows it for the codec (hev1 stays hev1).
    unsigned int tag = 0;
    // The lookup gives the container's own code for this codec. If the stored code differs, zero
    // lets the muxer choose one; a code foreign to the container could make it refuse the header.
    if (!(av_codec_get_tag2(format->codec_tag, stream.codecpar->codec_id, &tag) && tag == stream.codecpar->codec_tag)) {
      copy->codecpar->codec_tag = 0;
    }
    // The lookup above yields a single code per codec, so hev1 can be cleared there even though it
    // is valid. It is put back because hev1 allows parameter sets inside the samples, and the
    // samples are copied unchanged.
    if (stream.codecpar->codec_id == AV_CODEC_ID_HEVC && stream.codecpar->codec_tag == MKTAG('h', 'e', 'v', '1')) {
      copy->codecpar->codec_tag = stream.codecpar->codec_tag;
    }
    // Only a wish: the muxer may settle on another time base when the header is written, which is
    // why the packet loop reads `copy->time_base` again.
    copy->time_base = stream.time_base;
    copy->disposition = stream.disposition;
    // The display matrix holds the rotation. Without it, a video recorded upright on a phone could
    // play on its side. If the room for it cannot be allocated, the export goes on without it.
    std::size_t matrixSize = 0;
    if (const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize)) {
      if (uint8_t* kept = av_stream_new_side_data(copy, AV_PKT_DATA_DISPLAYMATRIX, matrixSize)) {
        std::memcpy(kept, matrix, matrixSize);
      }
    }
    if (const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0)) {
      av_dict_set(&copy->metadata, "language", language->value, 0);
    }
    mapping[i] = copy->index;
    // The first copied video stream sets the origin of the clip; further video streams are treated
    // like sound and text.
    if (videoIndex < 0 && stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) videoIndex = static_cast<int>(i);
  }
  // With reordered frames, decode times can fall below zero once the origin is subtracted: a
  // keyframe shown at 8.00 and decoded at 7.92 becomes 0 and -0.08. The muxer then moves all
  // streams by the same amount, so they stay in step.
  output.context->avoid_negative_ts = AVFMT_AVOID_NEG_TS_MAKE_ZERO;
  result = writeHeader(output);
  if (result < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(result));

  Range range = rangeOf(request);
  // `duration` is in microseconds and may be unknown or zero; the check is then skipped and an
  // empty range is caught later by `wroteAny`.
  if (input.duration != AV_NOPTS_VALUE && input.duration > 0 &&
      range.start >= static_cast<double>(input.duration) / AV_TIME_BASE) {
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "the range begins after the end of the media");
  }
  // Some files, transport streams among them, do not begin at time zero. With a start time of 1.4
  // s, a range starting at 10 s means timestamp 11.4 s in the file.
  double fileStart = input.start_time != AV_NOPTS_VALUE ? static_cast<double>(input.start_time) / AV_TIME_BASE : 0;
  if (range.start > 0) {
    int64_t target = static_cast<int64_t>((range.start + fileStart) * AV_TIME_BASE);
    // Stream -1 means the target is in microseconds. With the target also as the upper limit, the
    // seek lands at or before the wanted start. If the nearest earlier keyframe is at 8 s, a range
    // of 10 to 15 gives a clip of 8 to 15, about 7 s long.
    avformat_seek_file(&input, -1, std::numeric_limits<int64_t>::min(), target, target, 0);
  }

  PacketPtr packet(av_packet_alloc());
  if (!packet) return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  // The clip begins at the first video keyframe read (or, without video, at the wanted start); every
  // stream's times are shifted by that origin.
  double origin = videoIndex >= 0 ? std::numeric_limits<double>::quiet_NaN() : range.start + fileStart;
  std::vector<bool> finished(input.nb_streams, false);
  bool wroteAny = false;
  for (;;) {
    int read = av_read_frame(&input, packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) {
      // A read stopped by the budget is reported as unreadable, while other read errors count as
      // damaged media.
      return failOutput(outcome, opened.source.budgetSpent ? STREVIO_MEDIA_UNREADABLE : STREVIO_MEDIA_DECODE_FAILED,
                        failureCause(opened, log, read));
    }
    const int index = packet->stream_index;
    if (index < 0 || static_cast<unsigned>(index) >= input.nb_streams || mapping[index] < 0 || finished[index]) {
      // The packet object is reused for each read, so every path that skips it must release its
      // data first.
      av_packet_unref(packet.get());
      continue;
    }
    const AVStream& stream = *input.streams[index];
    // The display time decides where a packet belongs, with the decode time as a substitute. A
    // packet with neither cannot be placed and is dropped.
    int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (stamp == AV_NOPTS_VALUE) {
      av_packet_unref(packet.get());
      continue;
    }
    double time = secondsOf(stamp, stream.time_base);
    // NaN means that no video keyframe has been seen yet. Until then every packet is dropped,
    // sound included, because frames before a keyframe cannot be decoded and there is no origin to
    // shift by.
    if (std::isnan(origin)) {
      if (index != videoIndex || !(packet->flags & AV_PKT_FLAG_KEY)) {
        av_packet_unref(packet.get());
        continue;
      }
      origin = time;
    }
    if (time >= range.end + fileStart) {
      // Once marked, the stream's later packets are skipped by the check at the top of the loop.
      // An unlimited range never gets here, since its end is infinite.
      finished[index] = true;
      av_packet_unref(packet.get());
      if (std::all_of(mapping.begin(), mapping.end(),
                      [&, i = 0](int mapped) mutable { return mapped < 0 || finished[i++]; })) {
        break;
      }
      continue;
    }
    // Sound and text from before the first picture are not part of the clip.
    if (index != videoIndex && time + 1e-6 < origin) {
      // In a file without video this also drops what the seek read ahead of the wanted start. The
      // small tolerance keeps a packet lying exactly on the origin from being lost to rounding
      // between time bases.
      av_packet_unref(packet.get());
      continue;
    }
    // The same origin is expressed in each stream's own ticks: 8 s is 720000 at 1/90000 and 384000
    // at 1/48000. Display and decode times move by the same shift, so their distance is kept.
    int64_t shift = static_cast<int64_t>(std::llround(origin / av_q2d(stream.time_base)));
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
    AVStream* copy = output.context->streams[mapping[index]];
    av_packet_rescale_ts(packet.get(), stream.time_base, copy->time_base);
    packet->stream_index = copy->index;
    // The byte position belonged to the source file and means nothing in the new one.
    packet->pos = -1;
    // The muxer takes over the packet's data and leaves the packet blank, so no release is needed
    // after this call.
    int written = av_interleaved_write_frame(output.context, packet.get());
    if (written < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(written));
    wroteAny = true;
  }
  if (!wroteAny) return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "the range holds no media");
  // Writes out the packets still queued for interleaving and moves the index to the front, so it
  // has to run before the file is closed.
  result = av_write_trailer(output.context);
  if (result < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(result));
  // Closed here rather than in the destructor so that an error in the last buffered write is
  // reported; the destructor drops the result.
  result = avio_closep(&output.context->pb);
  if (result < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(result));
  // The container follows from the streams and not from the extension of the path, so the caller
  // has to be told which one it got.
  copyText(outcome.outputType, format == mp4 ? "mp4" : "mov");
  return finishOutcome(outcome, STREVIO_MEDIA_OK, "");
}

namespace {

struct ResamplerDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FifoDeleter {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

int audioStreamOf(const AVFormatContext& context) {
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    if (context.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
  }
  return -1;
}

// Returns the wanted rate if the encoder lists it or has no list, else the nearest listed one; on
// a tie the earlier entry stays. With 48000 and 44100 listed, 46000 gives 44100, being 1900 away
// rather than 2000.
int chooseSampleRate(const AVCodec& encoder, int wanted) {
  if (encoder.supported_samplerates == nullptr) return wanted;
  int best = 0;
  for (const int* rate = encoder.supported_samplerates; *rate != 0; ++rate) {
    if (*rate == wanted) return wanted;
    if (best == 0 || std::abs(*rate - wanted) < std::abs(best - wanted)) best = *rate;
  }
  return best == 0 ? 48000 : best;
}

}  // namespace

// Decodes the first audio track and hands every converted block to `consume` (samples, count); the
// converter takes the decoder's frames to the given layout, rate and format. `range` trims to the samples
// inside it.
template <typename Consume>
int decodeAudio(OpenedInput& opened, LogCapture& log, int streamIndex, AVCodecContext& decoder, SwrContext& resampler,
                int outputRate, int outputChannels, AVSampleFormat outputFormat, Range range, Consume consume) {
  AVFormatContext& input = *opened.context;
  const AVStream& stream = *input.streams[streamIndex];
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) return AVERROR(ENOMEM);
  // The range is measured from this stream's own start here, not from the container's as in
  // exportClip.
  double fileStart = stream.start_time != AV_NOPTS_VALUE ? secondsOf(stream.start_time, stream.time_base) : 0;
  if (range.start > 0) {
    // Rounding down and seeking backward land at or before the start; `convert` then cuts the
    // surplus to the sample.
    int64_t target = static_cast<int64_t>(std::floor((range.start + fileStart) / av_q2d(stream.time_base)));
    av_seek_frame(&input, streamIndex, target, AVSEEK_FLAG_BACKWARD);
  }
  // Planar formats need one buffer per channel, packed formats a single buffer for all: stereo
  // FLTP uses two, mono S16 one.
  std::vector<uint8_t*> planes(static_cast<std::size_t>(av_sample_fmt_is_planar(outputFormat) ? outputChannels : 1));
  std::vector<std::vector<uint8_t>> storage(planes.size());
  const int bytesPerSample = av_get_bytes_per_sample(outputFormat);
  // Converted samples counted from the clip start, to trim at its end.
  int64_t delivered = 0;
  const double length = range.end - range.start;
  // A range of 2.5 s at 48000 gives 120000 samples. An open end gives the largest integer, so the
  // limit is never reached.
  const int64_t wantedSamples = std::isfinite(length) ? static_cast<int64_t>(std::llround(length * outputRate))
                                                      : std::numeric_limits<int64_t>::max();
  // Converts one frame, trims it to the range and passes it on. A null source takes out what the
  // converter still holds. A negative result, including one from `consume`, ends the decoding.
  auto convert = [&](const AVFrame* source) -> int {
    int capacity = swr_get_out_samples(&resampler, source ? source->nb_samples : 0);
    if (capacity <= 0) return 0;
    std::size_t perPlane =
        static_cast<std::size_t>(capacity) * bytesPerSample * (planes.size() == 1 ? outputChannels : 1);
    // The buffers are kept between calls, but a resize can move them, so the pointers are taken
    // again each time. `consume` must therefore use or copy the samples before it returns.
    for (std::size_t p = 0; p < planes.size(); ++p) {
      storage[p].resize(perPlane);
      planes[p] = storage[p].data();
    }
    int skip = 0;
    int got = swr_convert(&resampler, planes.data(), capacity,
                          source ? const_cast<const uint8_t**>(source->extended_data) : nullptr,
                          source ? source->nb_samples : 0);
    if (got < 0) return got;
    if (source != nullptr && range.start > 0 && source->pts != AV_NOPTS_VALUE && delivered == 0) {
      // Samples of the first frames that lie before the start are dropped.
      double frameTime = secondsOf(source->pts, stream.time_base) - fileStart;
      // With a start of 10 s at 48000, a block of 1024 samples at 9.99 s ends after the start, so
      // 480 samples are skipped and 544 kept. Once something has been delivered, the following
      // frames are taken as continuous.
      if (frameTime + static_cast<double>(got) / outputRate <= range.start) return 0;
      if (frameTime < range.start) skip = static_cast<int>(std::llround((range.start - frameTime) * outputRate));
    }
    int count = got - skip;
    if (count <= 0) return 0;
    // With 119500 of 120000 samples delivered, a block of 1024 is cut to 500.
    if (delivered + count > wantedSamples) count = static_cast<int>(wantedSamples - delivered);
    if (count <= 0) return 0;
    // The distance between two samples within one plane: 4 bytes for FLTP, so skipping 480 samples
    // moves each plane's pointer by 1920 bytes.
    const int frameBytes = bytesPerSample * (planes.size() == 1 ? outputChannels : 1);
    std::vector<uint8_t*> offsets(planes.size());
    for (std::size_t p = 0; p < planes.size(); ++p)
      offsets[p] = planes[p] + static_cast<std::size_t>(skip) * frameBytes;
    delivered += count;
    return consume(offsets.data(), count);
  };
  bool draining = false;
  int failure = 0;
  for (;;) {
    // Checked before each packet, so a short range does not read the rest of the file.
    if (delivered >= wantedSamples) return 0;
    feedDecoder(input, streamIndex, decoder, *packet, draining, failure);
    for (;;) {
      int received = avcodec_receive_frame(&decoder, frame.get());
      if (received == AVERROR(EAGAIN)) break;
      if (received == AVERROR_EOF) {
        // One call may not empty the converter, so it is repeated until a round delivers nothing
        // new.
        for (;;) {  // what the converter still holds
          int64_t before = delivered;
          int flushed = convert(nullptr);
          if (flushed < 0) return flushed;
          if (delivered == before) break;
        }
        // Damaged packets are tolerated as long as some sound came out; the kept error only counts
        // when nothing was delivered.
        if (delivered == 0) return failure != 0 ? failure : AVERROR_INVALIDDATA;
        // The samples delivered so far are only part of the track, so a spent budget must not pass
        // for a complete decode.
        if (opened.source.budgetSpent) return AVERROR_EXIT;
        return 0;
      }
      if (received < 0) {
        failure = received;
        break;
      }
      int converted = convert(frame.get());
      av_frame_unref(frame.get());
      if (converted < 0) return converted;
    }
    (void)log;
  }
}

namespace {

CodecContextPtr openAudioDecoder(const AVStream& stream) { return openDecoder(stream); }

// Returns null on any failure. A decoder without a valid channel layout is treated as stereo.
std::unique_ptr<SwrContext, ResamplerDeleter> makeResampler(const AVCodecContext& decoder,
                                                            const AVChannelLayout& layout, int rate,
                                                            AVSampleFormat format) {
  SwrContext* raw = nullptr;
  AVChannelLayout inputLayout{};
  if (decoder.ch_layout.nb_channels > 0 && av_channel_layout_check(&decoder.ch_layout)) {
    if (av_channel_layout_copy(&inputLayout, &decoder.ch_layout) < 0) return nullptr;
  } else {
    av_channel_layout_default(&inputLayout, 2);
  }
  // Here the number of channels is known but not which speaker each belongs to. The usual layout
  // for that number is assumed, such as left and right for two, so that the converter can mix.
  if (inputLayout.order == AV_CHANNEL_ORDER_UNSPEC) {
    int channels = inputLayout.nb_channels;
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_default(&inputLayout, channels);
  }
  int made = swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&layout), format, rate, &inputLayout,
                                 decoder.sample_fmt, decoder.sample_rate, 0, nullptr);
  av_channel_layout_uninit(&inputLayout);
  // Owned before the result is checked, so a converter that fails to start is freed too.
  std::unique_ptr<SwrContext, ResamplerDeleter> resampler(raw);
  if (made < 0 || !resampler || swr_init(resampler.get()) < 0) return nullptr;
  return resampler;
}

}  // namespace

// Sound flows from the decoder through the converter into a FIFO, which cuts it into blocks of the
// encoder's size, and from there to the muxer. At the end each stage is emptied in that order:
// converter, FIFO, encoder, then the muxer's trailer.
int32_t exportAudio(const StrevioMediaExportRequest& request, StrevioMediaOutcome& outcome) {
  LogCapture log;
  OpenedInput opened;
  if (!openInput(request.input, opened, log, true)) return finishOutcome(outcome, opened.status, opened.cause.c_str());
  if (request.outputPath == nullptr) return finishOutcome(outcome, STREVIO_MEDIA_WRITE_FAILED, "no output was given");
  AVFormatContext& input = *opened.context;
  int streamIndex = audioStreamOf(input);
  if (streamIndex < 0) return finishOutcome(outcome, STREVIO_MEDIA_NO_TRACK, "it has no audio track");
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex) input.streams[i]->discard = AVDISCARD_ALL;
  }
  const AVStream& stream = *input.streams[streamIndex];
  CodecContextPtr decoder = openAudioDecoder(stream);
  if (!decoder || decoder->sample_rate <= 0) {
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "its audio cannot be decoded");
  }
  const AVCodec* encoderCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  const AVOutputFormat* format = av_guess_format("ipod", nullptr, nullptr);
  if (encoderCodec == nullptr || format == nullptr) {
    return finishOutcome(outcome, STREVIO_MEDIA_WRITE_FAILED, "there is no AAC encoder or M4A muxer");
  }
  CodecContextPtr encoder(avcodec_alloc_context3(encoderCodec));
  if (!encoder) return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  int channels = decoder->ch_layout.nb_channels;
  // An unknown channel count or one above 8 becomes stereo, and the converter mixes down to it.
  if (channels <= 0 || channels > 8) channels = 2;
  av_channel_layout_default(&encoder->ch_layout, channels);
  encoder->sample_rate = chooseSampleRate(*encoderCodec, decoder->sample_rate);
  // The converter, the FIFO and the blocks below all use this format, so a change here has to be
  // made in each of them.
  encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
  // 64 kbit/s for each of the first two channels and 32 for each further one: mono gets 64000,
  // stereo 128000 and six channels 256000.
  encoder->bit_rate = 64000 * std::min(channels, 2) + 32000 * std::max(0, channels - 2);
  // One tick is one sample, which lets `nextPts` simply count samples.
  encoder->time_base = AVRational{1, encoder->sample_rate};
  encoder->thread_count = 1;
  // M4A keeps the decoder configuration in its header and not in the packets. The flag must be set
  // before the encoder is opened, and the stream's parameters are copied only afterwards, when
  // that configuration exists.
  if (format->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder.get(), encoderCodec, nullptr) < 0) {
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "the AAC encoder could not start");
  }
  auto resampler = makeResampler(*decoder, encoder->ch_layout, encoder->sample_rate, AV_SAMPLE_FMT_FLTP);
  if (!resampler) return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "its audio cannot be converted");

  Output output;
  int result = openOutput(output, format, request.outputPath);
  if (result < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(result));
  AVStream* audio = avformat_new_stream(output.context, nullptr);
  if (audio == nullptr || avcodec_parameters_from_context(audio->codecpar, encoder.get()) < 0) {
    return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  }
  audio->time_base = encoder->time_base;
  if (const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0)) {
    av_dict_set(&audio->metadata, "language", language->value, 0);
  }
  result = writeHeader(output);
  if (result < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(result));

  // 4096 is only the initial room; the FIFO grows when more is written.
  std::unique_ptr<AVAudioFifo, FifoDeleter> fifo(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4096));
  FramePtr block(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (!fifo || !block || !packet) return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
  int64_t nextPts = 0;
  // Write and encoder errors both come back through decodeAudio as negative codes; this remembers
  // which ones came from the output file.
  int writeFailure = 0;
  auto drainEncoder = [&]() -> int {
    for (;;) {
      int received = avcodec_receive_packet(encoder.get(), packet.get());
      // Either the encoder wants more samples or, after the final flush, it has nothing left;
      // neither is an error.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return 0;
      if (received < 0) return received;
      av_packet_rescale_ts(packet.get(), encoder->time_base, audio->time_base);
      packet->stream_index = audio->index;
      int written = av_interleaved_write_frame(output.context, packet.get());
      if (written < 0) {
        writeFailure = written;
        return written;
      }
    }
  };
  // The encoder expects full blocks, and only the last may be shorter. Of 2500 samples with a
  // block size of 1024, two blocks are sent and 452 samples wait for more sound or for the flush.
  auto encodeBlocks = [&](bool flush) -> int {
    while (av_audio_fifo_size(fifo.get()) >= frameSize || (flush && av_audio_fifo_size(fifo.get()) > 0)) {
      int count = std::min(frameSize, av_audio_fifo_size(fifo.get()));
      // The encoder may still hold the previous block's data, so the frame drops its reference and
      // gets a new buffer instead of overwriting the old one.
      av_frame_unref(block.get());
      block->nb_samples = count;
      block->format = AV_SAMPLE_FMT_FLTP;
      block->sample_rate = encoder->sample_rate;
      if (av_channel_layout_copy(&block->ch_layout, &encoder->ch_layout) < 0) return AVERROR(ENOMEM);
      if (av_frame_get_buffer(block.get(), 0) < 0) return AVERROR(ENOMEM);
      if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(block->data), count) < count) return AVERROR_BUG;
      // Times come from the samples sent and not from the source, so the file starts at zero
      // wherever the range began.
      block->pts = nextPts;
      nextPts += count;
      int sent = avcodec_send_frame(encoder.get(), block.get());
      if (sent < 0) return sent;
      if (int drained = drainEncoder(); drained < 0) return drained;
    }
    return 0;
  };
  int decoded = decodeAudio(opened, log, streamIndex, *decoder, *resampler, encoder->sample_rate, channels,
                            AV_SAMPLE_FMT_FLTP, rangeOf(request), [&](uint8_t** planes, int count) -> int {
                              if (av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes), count) < count) {
                                return AVERROR(ENOMEM);
                              }
                              return encodeBlocks(false);
                            });
  // Checked first, because a failed write also makes `decoded` negative and would otherwise be
  // blamed on the source's audio.
  if (writeFailure < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(writeFailure));
  if (decoded < 0) {
    return failOutput(outcome, opened.source.budgetSpent ? STREVIO_MEDIA_UNREADABLE : STREVIO_MEDIA_DECODE_FAILED,
                      "its audio could not be decoded: " + failureCause(opened, log, decoded));
  }
  if (int flushed = encodeBlocks(true); flushed < 0) {
    return failOutput(outcome, writeFailure < 0 ? STREVIO_MEDIA_WRITE_FAILED : STREVIO_MEDIA_DECODE_FAILED,
                      describeAVError(flushed));
  }
  // The null frame tells the encoder that no more follows, so it releases the packets it held
  // back. It has to come after the FIFO is flushed, since no frame is accepted afterwards.
  avcodec_send_frame(encoder.get(), nullptr);
  if (int drained = drainEncoder(); drained < 0) {
    return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(drained));
  }
  result = av_write_trailer(output.context);
  if (result < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(result));
  result = avio_closep(&output.context->pb);
  if (result < 0) return failOutput(outcome, STREVIO_MEDIA_WRITE_FAILED, describeAVError(result));
  copyText(outcome.outputType, "m4a");
  return finishOutcome(outcome, STREVIO_MEDIA_OK, "");
}

// Decodes the whole first audio track to 16 kHz mono 16-bit samples and hands them to the caller
// block by block, so the full track is never held in memory here.
int32_t readPCM(const StrevioMediaPCMRequest& request, StrevioMediaOutcome& outcome) {
  LogCapture log;
  OpenedInput opened;
  if (!openInput(request.input, opened, log, true)) return finishOutcome(outcome, opened.status, opened.cause.c_str());
  AVFormatContext& input = *opened.context;
  int streamIndex = audioStreamOf(input);
  if (streamIndex < 0) return finishOutcome(outcome, STREVIO_MEDIA_NO_TRACK, "it has no audio track");
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex) input.streams[i]->discard = AVDISCARD_ALL;
  }
  CodecContextPtr decoder = openAudioDecoder(*input.streams[streamIndex]);
  if (!decoder || decoder->sample_rate <= 0) {
    return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "its audio cannot be decoded");
  }
  AVChannelLayout mono{};
  av_channel_layout_default(&mono, 1);
  // The converter and decodeAudio must be given the same rate, since decodeAudio works out its
  // times and limits from it.
  constexpr int kRate = 16000;
  auto resampler = makeResampler(*decoder, mono, kRate, AV_SAMPLE_FMT_S16);
  if (!resampler) return finishOutcome(outcome, STREVIO_MEDIA_DECODE_FAILED, "its audio cannot be converted");
  bool refused = false;
  int decoded = decodeAudio(opened, log, streamIndex, *decoder, *resampler, kRate, 1, AV_SAMPLE_FMT_S16, Range{},
                            [&](uint8_t** planes, int count) -> int {
                              // The size is in bytes, two per sample: 1600 samples, a tenth of a
                              // second, are passed as 3200. A missing callback or a non-zero
                              // answer stops the decoding.
                              if (request.addPCM == nullptr || request.addPCM(request.pcmContext, planes[0],
                                                                              static_cast<uint64_t>(count) * 2) != 0) {
                                refused = true;
                                return AVERROR(ENOMEM);
                              }
                              return 0;
                            });
  // Checked before `decoded`, which is negative in this case too, so that a refusal by the caller
  // is not reported as damaged audio.
  if (refused) return finishOutcome(outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  if (decoded < 0) {
    return failOutput(outcome, opened.source.budgetSpent ? STREVIO_MEDIA_UNREADABLE : STREVIO_MEDIA_DECODE_FAILED,
                      "its audio could not be decoded: " + failureCause(opened, log, decoded));
  }
  return finishOutcome(outcome, STREVIO_MEDIA_OK, "");
}

}  // namespace strevio_media
