// The media module's reader: describes one opened file through the plain structs of
// MediaModuleInterface.h. The module is its own shared object so that only commands that read media
// load FFmpeg and the libraries it pulls in.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
}

#include "Platform/Media/Module/FFmpegInput.h"
#include "Platform/Media/Module/FFmpegOperations.h"

namespace strevio_media {
namespace {
// Packs four characters with the first in the highest byte, so code("avc1") gives 0x61766331. The
// array reference of length five accepts four characters plus the terminator and turns a literal
// of another length into a compile error. Going through unsigned char first keeps a character
// above 0x7f from sign-extending into the bytes above it.
constexpr uint32_t code(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

// FFmpeg keeps tags with the first character in the lowest byte.
uint32_t fromFFmpegTag(uint32_t tag) {
  // Reverses the four bytes: FFmpeg's 0x31637661 for "avc1" becomes 0x61766331, the order code()
  // produces. Both sides must be in this order before they are compared or reported.
  return ((tag & 0xffu) << 24) | (((tag >> 8) & 0xffu) << 16) | (((tag >> 16) & 0xffu) << 8) | (tag >> 24);
}

// Byte order does not matter here, as all four bytes get the same test. Spaces are accepted
// because short codes are padded with them, but four spaces say nothing and are refused. A zero
// byte fails the lower bound, so small numeric tags are refused too.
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
  // This table is searched before FFmpeg's own lists, so its choice wins for a codec that those
  // lists pair with several tags. HEVC, for one, is reported as "hvc1" here.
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
  // Codecs missing from the table fall back to libavformat's QuickTime tag lists, which exist just
  // for video and audio. Other track types leave the pointer null and end with 0. av_codec_get_tag
  // expects an array of lists closed by a null pointer, hence the two-element arrays.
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

// Prefers the code the file stores and derives one from the codec otherwise. A WAVE file's PCM tag
// 1 has the bytes 01 00 00 00, which are not printable, so it goes to mp4FamilyCode. In an MP4 the
// stored tag is taken even when it is unreadable, provided it is not 0.
uint32_t formatCodeOf(const AVCodecParameters& parameters, bool isMP4Family) {
  uint32_t stored = parameters.codec_tag;
  // MP4 and QuickTime store the sample description's code. Elsewhere a tag is often a number (a WAVE
  // format, an MPEG-TS stream type) rather than four characters; only a readable one is a stored code.
  if (stored != 0 && (isMP4Family || isPrintableFourCC(stored))) return fromFFmpegTag(stored);
  return mp4FamilyCode(parameters);
}

// The kind decides which half of describeTrack runs, so a picture stream sorted as OTHER gets no
// size, frame rate or transfer function.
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

// HEVC parameter sets carry the transfer function even when the container does not; the decoder reads
// them from the stream's configuration record without decoding a picture.
AVColorTransferCharacteristic transferFromParameterSets(const AVCodecParameters& parameters) {
  // Without a configuration record there is nothing for the decoder to parse on opening, so the
  // cost of creating one is avoided.
  if (parameters.codec_id != AV_CODEC_ID_HEVC || parameters.extradata == nullptr || parameters.extradata_size <= 0) {
    return AVCOL_TRC_UNSPECIFIED;
  }
  const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
  if (decoder == nullptr) return AVCOL_TRC_UNSPECIFIED;
  AVCodecContext* context = avcodec_alloc_context3(decoder);
  if (context == nullptr) return AVCOL_TRC_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  if (avcodec_parameters_to_context(context, &parameters) >= 0) {
    // Has to be set before avcodec_open2, which sets up the decoder's threads. One is enough,
    // since no picture is decoded.
    context->thread_count = 1;
    // Opening the decoder makes it parse the extradata, after which color_trc holds what the
    // parameter sets say. A failed open leaves the result unspecified and does not fail the track.
    if (avcodec_open2(context, decoder, nullptr) >= 0) transfer = context->color_trc;
  }
  // Reached whether or not the copy and the open succeeded, so the context and its copy of the
  // extradata are released on both outcomes.
  avcodec_free_context(&context);
  return transfer;
}

// The platform's media subtype of a track: for video the sample description's code, for audio the
// audio format identifier of the codec ("aac " for AAC, ".mp3", "ac-3", ...), which in MP4 differs
// from the stored code (AAC and MP3 are both stored as "mp4a").
uint32_t mediaSubtypeOf(const AVCodecParameters& parameters, uint32_t formatCode) {
  // Audio is looked up by codec, then the listed PCM layouts all collapse into "lpcm" whatever
  // their width or byte order. A codec found in neither place keeps its format code, which may be
  // 0; describeTrack then marks the subtype as absent.
  if (parameters.codec_type != AVMEDIA_TYPE_AUDIO) return formatCode;
  struct Row {
    AVCodecID codec;
    uint32_t code;
  };
  static constexpr Row rows[] = {
      {AV_CODEC_ID_AAC, code("aac ")},    {AV_CODEC_ID_MP3, code(".mp3")},    {AV_CODEC_ID_MP2, code(".mp2")},
      {AV_CODEC_ID_MP1, code(".mp1")},    {AV_CODEC_ID_AC3, code("ac-3")},    {AV_CODEC_ID_EAC3, code("ec-3")},
      {AV_CODEC_ID_FLAC, code("flac")},   {AV_CODEC_ID_ALAC, code("alac")},   {AV_CODEC_ID_OPUS, code("opus")},
      {AV_CODEC_ID_AMR_NB, code("samr")}, {AV_CODEC_ID_AMR_WB, code("sawb")}, {AV_CODEC_ID_DTS, code("dtsc")},
      {AV_CODEC_ID_TRUEHD, code("mlpa")}, {AV_CODEC_ID_VORBIS, code("vorb")},
  };
  for (const Row& row : rows) {
    if (row.codec == parameters.codec_id) return row.code;
  }
  switch (parameters.codec_id) {
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8:
      return code("lpcm");
    default:
      return formatCode;
  }
}

// Starts from a zeroed struct and fills in what is known. A zero has to be read together with its
// has... flag where there is one: hasNaturalSize stays 0 for a video stream without dimensions,
// for example.
StrevioMediaTrackInfo describeTrack(const AVFormatContext& format, AVStream& stream, bool isMP4Family) {
  const AVCodecParameters& p = *stream.codecpar;
  StrevioMediaTrackInfo track{};
  track.kind = kindOf(stream);
  track.formatCode = formatCodeOf(p, isMP4Family);
  track.hasFormatCode = track.formatCode != 0;
  track.mediaSubtype = mediaSubtypeOf(p, track.formatCode);
  track.hasMediaSubtype = track.mediaSubtype != 0;
  track.estimatedDataRate = p.bit_rate > 0 ? static_cast<double>(p.bit_rate) : 0;
  // Order is a, b, c, d, x, y. Tracks that are not video, and video without a display matrix, keep
  // this identity.
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  std::memcpy(track.transform, identity, sizeof identity);

  if (track.kind == STREVIO_MEDIA_TRACK_VIDEO) {
    if (p.width > 0 && p.height > 0) {
      double width = p.width;
      AVRational aspect = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(&format), &stream, nullptr);
      // Stretches the width to square pixels and leaves the height alone: 720x576 with a 16:15
      // sample aspect becomes 768x576. An unknown aspect has a numerator of 0 and leaves the coded
      // width.
      if (aspect.num > 0 && aspect.den > 0) width = width * aspect.num / aspect.den;
      track.hasNaturalSize = 1;
      track.naturalWidth = width;
      track.naturalHeight = p.height;
    }
    std::size_t matrixSize = 0;
    const uint8_t* matrixData = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    // Side data comes from the file, so its size is checked before nine integers are copied. The
    // memcpy also avoids assuming that the bytes are aligned for int32_t.
    if (matrixData != nullptr && matrixSize >= 9 * sizeof(int32_t)) {
      int32_t matrix[9];
      std::memcpy(matrix, matrixData, sizeof matrix);
      // Rows (a b u), (c d v), (x y w); a, b, c, d, x and y in 16.16 fixed point.
      constexpr double one = 65536.0;
      // Indexes 2, 5 and 8 hold u, v and w, which the six-value transform has no place for. A
      // quarter turn stored as 0, 65536, -65536, 0 in a, b, c, d comes out as 0, 1, -1, 0.
      const double transform[6] = {matrix[0] / one, matrix[1] / one, matrix[3] / one,
                                   matrix[4] / one, matrix[6] / one, matrix[7] / one};
      std::memcpy(track.transform, transform, sizeof transform);
    }
    // An unknown rate is 0/0, which would divide by zero, so the field then stays 0. 30000/1001
    // gives about 29.97.
    if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0) {
      track.nominalFrameRate = av_q2d(stream.avg_frame_rate);
    }
    AVColorTransferCharacteristic transfer = p.color_trc;
    // The container's value wins. The parameter sets are consulted just when it is silent, because
    // that opens a decoder.
    if (transfer == AVCOL_TRC_UNSPECIFIED) transfer = transferFromParameterSets(p);
    if (transfer != AVCOL_TRC_UNSPECIFIED && transfer != AVCOL_TRC_RESERVED && transfer != AVCOL_TRC_RESERVED0) {
      if (const char* name = av_color_transfer_name(transfer)) copyText(track.transferFunction, name);
    }
    bool dolbyVision = av_stream_get_side_data(&stream, AV_PKT_DATA_DOVI_CONF, nullptr) != nullptr;
    // PQ and HLG count as HDR. A Dolby Vision configuration counts by itself, even when the
    // transfer function is unspecified.
    track.containsHDRVideo = transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67 || dolbyVision;
  } else if (track.kind == STREVIO_MEDIA_TRACK_AUDIO) {
    // One known value is enough to report an audio format; the other is then given as 0.
    if (p.sample_rate > 0 || p.ch_layout.nb_channels > 0) {
      track.hasAudioFormat = 1;
      track.sampleRate = p.sample_rate > 0 ? p.sample_rate : 0;
      track.channelsPerFrame = static_cast<uint32_t>(p.ch_layout.nb_channels > 0 ? p.ch_layout.nb_channels : 0);
    }
  }
  return track;
}

// Uses the container's duration, in microseconds, so 12500000 gives 12.5. Without one it takes the
// longest stream: 900000 ticks at 1/90000 is 10 seconds. The caller's variable is written only
// when the result is true.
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
    // The first finite candidate is taken without looking at the old value of seconds, so the
    // caller need not initialise it.
    if (std::isfinite(candidate) && (!found || candidate > seconds)) {
      seconds = candidate;
      found = true;
    }
  }
  return found;
}

int32_t finish(StrevioMediaResult& result, int32_t status, std::string_view cause = {}) {
  result.status = status;
  copyText(result.cause, cause);
  return status;
}

}  // namespace

int32_t readMedia(const StrevioMediaRequest& request, StrevioMediaResult& result) {
  LogCapture log;
  OpenedInput opened;
  // The destructor records the byte count on every way out, including a failed open and an
  // exception. It must be declared after opened: locals are destroyed in reverse order, so the
  // source it refers to is still alive when it runs.
  struct BytesReadNote {
    const FileSource& source;
    StrevioMediaResult& result;
    ~BytesReadNote() { result.bytesRead = source.bytesRead; }
  } note{opened.source, result};
  if (!openInput(request.input, opened, log, false)) return finish(result, opened.status, opened.cause);

  AVFormatContext& context = *opened.context;
  double duration = 0;
  copyText(result.formatName, opened.formatName);
  result.hasDuration = durationOf(context, duration);
  result.durationSeconds = result.hasDuration ? duration : 0;
  // The whole string is compared because FFmpeg's MP4 and QuickTime demuxer names itself with this
  // complete list, whichever of those formats the file is.
  bool isMP4Family = opened.formatName == "mov,mp4,m4a,3gp,3g2,mj2";
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    // The callback receives a pointer to a local that is gone after this iteration, so a receiver
    // must copy what it wants to keep. Tracks arrive in stream order, before the final status is
    // set.
    StrevioMediaTrackInfo track = describeTrack(context, *context.streams[i], isMP4Family);
    if (request.addTrack != nullptr) request.addTrack(request.trackContext, &track);
  }
  return finish(result, STREVIO_MEDIA_OK);
}

}  // namespace strevio_media
