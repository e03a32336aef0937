#pragma once
// The boundary between the media layer and its FFmpeg-backed module, which is loaded with dlopen.
//
// Plain C: one entry point that reads one already opened file and fills plain structs. Nothing that
// allocates, throws or has a C++ layout crosses it, so a module built apart from the executable (or a
// stale one) cannot corrupt the caller; the version in the entry point's name changes whenever a
// struct does.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STREVIO_MEDIA_ENTRY_POINT "strevio_media_read_v1"

enum StrevioMediaStatus {
  STREVIO_MEDIA_OK = 0,
  STREVIO_MEDIA_UNREADABLE = 1,         // a read failed or the read budget ran out
  STREVIO_MEDIA_REFUSED_FORMAT = 2,     // a format that refers to other files or addresses
  STREVIO_MEDIA_UNSUPPORTED_MEDIA = 3,  // no audio or video container, or none FFmpeg can read
};

enum StrevioMediaTrackKind {
  STREVIO_MEDIA_TRACK_VIDEO = 0,
  STREVIO_MEDIA_TRACK_AUDIO = 1,
  STREVIO_MEDIA_TRACK_SUBTITLE = 2,
  STREVIO_MEDIA_TRACK_CLOSED_CAPTION = 3,
  STREVIO_MEDIA_TRACK_OTHER = 4,
};

struct StrevioMediaTrackInfo {
  int32_t kind;  // a StrevioMediaTrackKind
  int32_t hasFormatCode;
  uint32_t formatCode;
  int32_t hasNaturalSize;
  double naturalWidth;
  double naturalHeight;
  double transform[6];  // a, b, c, d, tx, ty
  double nominalFrameRate;
  char transferFunction[64];  // empty when unspecified
  int32_t containsHDRVideo;
  int32_t hasAudioFormat;
  double sampleRate;
  uint32_t channelsPerFrame;
};

struct StrevioMediaRequest {
  int32_t fd;  // a regular file open for reading; the module reads it with pread only
  int64_t fileSize;
  const char* fileName;  // weighed when the format is guessed; never opened
  // Reading stops, and the file counts as unreadable, after this many bytes or seconds.
  uint64_t readBudgetBytes;
  double readBudgetSeconds;
  // Called once per track in file order, before the entry point returns.
  void* trackContext;
  void (*addTrack)(void* trackContext, const struct StrevioMediaTrackInfo* track);
};

struct StrevioMediaResult {
  int32_t status;   // a StrevioMediaStatus
  char cause[512];  // why it failed, printable ASCII
  char formatName[128];
  int32_t hasDuration;
  double durationSeconds;
  uint64_t bytesRead;  // what the demuxer read from the file, also on failure
};

// Returns the result's status.
typedef int32_t (*StrevioMediaReadFunction)(const struct StrevioMediaRequest* request,
                                            struct StrevioMediaResult* result);

#ifdef __cplusplus
}
#endif
