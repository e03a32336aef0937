#pragma once
// A media file's technical facts, read with libavformat: duration, and per track its kind, format code,
// picture size and orientation, frame rate, transfer function and audio format.
//
// Opening is deliberately narrow, because the files come from anywhere: only regular files are opened
// (a folder, FIFO or device is refused before anything reads from it), the bytes come from that one file
// descriptor, only audio and video containers are read (pictures, subtitle files and the like are no
// media here), formats that refer to other files or network addresses (HLS, DASH, concat, image
// sequences, SDP, ...) are refused before their demuxer runs, every nested open is refused, reading
// stops after 64 MiB or 5 seconds, and FFmpeg's own log never reaches standard output or standard error.
//
// FFmpeg itself lives in a module loaded on the first open (see MediaModule), so programs that never
// open media never load it.
//
// Everything is read during open(); the asset keeps no FFmpeg state afterwards, so it is a plain value
// that can be copied between threads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Media/MediaAssetError.h"

namespace platform {

enum class MediaTrackKind {
  video,  // moving pictures; cover art and thumbnails are not video tracks
  audio,
  subtitle,
  closedCaption,
  other,  // data, attachments, timecode
};

struct MediaSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const MediaSize&, const MediaSize&) = default;
};

// An affine transform: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct MediaTransform {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;

  // A size under the transform, without the translation; a component may come out negative.
  MediaSize apply(MediaSize size) const { return {a * size.width + c * size.height, b * size.width + d * size.height}; }
  friend bool operator==(const MediaTransform&, const MediaTransform&) = default;
};

struct MediaAudioFormat {
  double sampleRate = 0;
  uint32_t channelsPerFrame = 0;
  friend bool operator==(const MediaAudioFormat&, const MediaAudioFormat&) = default;
};

struct MediaTrack {
  MediaTrackKind kind = MediaTrackKind::other;
  // The format's four-character code, first character in the most significant byte ("avc1" is
  // 0x61766331). The code the container stores; when it stores none (Matroska, MPEG-TS, ...), the code
  // the MP4 family uses for the codec. Absent when neither is known.
  std::optional<uint32_t> formatCode;
  // The platform's media subtype of the codec, in the same byte order: for video the sample
  // description's code as above; for audio the audio format identifier ("aac " for AAC, ".mp3" for
  // MP3, "ac-3", "ec-3", "flac", "alac", "opus", "lpcm"), which MP4 does not store (it stores "mp4a"
  // for both AAC and MP3). Absent when unknown.
  std::optional<uint32_t> mediaSubtype;
  // The track's data rate in bits per second as the container tells it or it follows from the track's
  // size and length; 0 when unknown.
  double estimatedDataRate = 0;
  // Video: the stored picture size with the pixel aspect ratio applied, before the orientation.
  std::optional<MediaSize> naturalSize;
  // Video: the display matrix (rotation, flips), identity when the file has none.
  MediaTransform preferredTransform;
  // Video: average frames per second; 0 when unknown.
  double nominalFrameRate = 0;
  // Video: FFmpeg's name of the transfer characteristic ("bt709", "smpte2084", "arib-std-b67", ...);
  // absent when the file leaves it unspecified.
  std::optional<std::string> transferFunction;
  // Video: PQ or HLG transfer, or a Dolby Vision configuration.
  bool containsHDRVideo = false;
  // Audio: sample rate and channel count, when known.
  std::optional<MediaAudioFormat> audioFormat;
};

class MediaAsset {
 public:
  // Opens and reads the file. Throws MediaAssetError when it is no regular file, cannot be read, is of
  // a refused format, holds no audio or video FFmpeg can read, or the media module cannot be loaded.
  static MediaAsset open(const std::string& path);
  // Facts read without the module, from the file's headers alone (see MediaHeaderReader).
  static MediaAsset described(std::string path, std::string formatName, std::optional<double> durationSeconds,
                              std::vector<MediaTrack> tracks);

  const std::string& path() const { return path_; }
  // The demuxer's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2" or "matroska,webm".
  const std::string& formatName() const { return formatName_; }
  // Absent when the file does not tell and it cannot be estimated.
  std::optional<double> durationSeconds() const { return durationSeconds_; }
  // All tracks in file order.
  const std::vector<MediaTrack>& tracks() const { return tracks_; }
  std::vector<MediaTrack> tracks(MediaTrackKind kind) const;

 private:
  MediaAsset() = default;
  std::string path_;
  std::string formatName_;
  std::optional<double> durationSeconds_;
  std::vector<MediaTrack> tracks_;
};

}  // namespace platform
