#pragma once
// The boundary between the media layer and its FFmpeg-backed module, which is loaded with dlopen.
//
// Plain C: one exported function returns a table of entry points, each of which works on one already
// opened file and fills plain structs; bytes it produces go out through a callback. Nothing that
// allocates, throws or has a C++ layout crosses it, so a module built apart from the executable (or a
// stale one) cannot corrupt the caller; the version in the table function's name changes whenever a
// struct does.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STREVIO_MEDIA_TABLE_FUNCTION "strevio_media_table_v2"

enum StrevioMediaStatus {
  STREVIO_MEDIA_OK = 0,
  STREVIO_MEDIA_UNREADABLE = 1,         // a read failed or the read budget ran out
  STREVIO_MEDIA_REFUSED_FORMAT = 2,     // a format that refers to other files or addresses
  STREVIO_MEDIA_UNSUPPORTED_MEDIA = 3,  // no audio or video container, or none FFmpeg can read
  STREVIO_MEDIA_NO_TRACK = 4,           // the file has no track of the kind the operation needs
  STREVIO_MEDIA_DECODE_FAILED = 5,      // no picture or sound could be decoded or encoded
  STREVIO_MEDIA_WRITE_FAILED = 6,       // the output could not be written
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
  int32_t hasMediaSubtype;
  uint32_t mediaSubtype;     // the platform's media subtype of the codec
  double estimatedDataRate;  // bits per second; 0 when unknown
};

// The one file an operation reads.
struct StrevioMediaInput {
  int32_t fd;  // a regular file open for reading; the module reads it with pread only
  int64_t fileSize;
  const char* fileName;  // weighed when the format is guessed; never opened
  // Until the file is described, reading stops and the file counts as unreadable after this many
  // bytes or seconds.
  uint64_t readBudgetBytes;
  double readBudgetSeconds;
  // The same for the work after that (decoding, copying); 0 for no bound.
  uint64_t workBudgetBytes;
  double workBudgetSeconds;
};

// Receives produced bytes in order; returns 0, or non-zero to stop the operation (out of memory).
typedef int32_t (*StrevioMediaBytesFunction)(void* context, const uint8_t* bytes, uint64_t count);

struct StrevioMediaRequest {
  struct StrevioMediaInput input;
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

// One picture of the first video track as 8-bit RGBA rows, top first, without padding.
struct StrevioMediaFrameRequest {
  struct StrevioMediaInput input;
  double seconds;          // negative counts as 0; past the end gives the last picture
  double toleranceBefore;  // how far before `seconds` a picture may be; 0 asks for the shown picture
  double toleranceAfter;
  uint32_t maximumWidth;  // the picture is scaled down to fit, keeping its shape; 0 for no bound
  uint32_t maximumHeight;
  int32_t appliesTransform;  // turn the picture as the display matrix says
  void* pixelContext;
  StrevioMediaBytesFunction addPixels;
};

struct StrevioMediaPNGRequest {
  const uint8_t* rgba;
  uint32_t width;
  uint32_t height;
  void* pngContext;
  StrevioMediaBytesFunction addPNG;
};

// Writes a new file at outputPath (the caller removed any old one); only the file protocol is used.
struct StrevioMediaExportRequest {
  struct StrevioMediaInput input;
  const char* outputPath;
  int32_t hasRange;
  double startSeconds;
  double endSeconds;
};

// The first audio track as 16-bit signed little-endian mono PCM at 16 kHz.
struct StrevioMediaPCMRequest {
  struct StrevioMediaInput input;
  void* pcmContext;
  StrevioMediaBytesFunction addPCM;
};

struct StrevioMediaOutcome {
  int32_t status;   // a StrevioMediaStatus
  char cause[512];  // why it failed, printable ASCII
  uint32_t width;   // frames: the picture delivered
  uint32_t height;
  double frameSeconds;  // frames: the time of the picture delivered
  char outputType[16];  // exports: "mp4", "mov" or "m4a"
};

typedef int32_t (*StrevioMediaReadFunction)(const struct StrevioMediaRequest* request,
                                            struct StrevioMediaResult* result);

struct StrevioMediaTable {
  uint32_t size;  // sizeof(struct StrevioMediaTable) of the module
  StrevioMediaReadFunction read;
  int32_t (*renderFrame)(const struct StrevioMediaFrameRequest* request, struct StrevioMediaOutcome* outcome);
  int32_t (*encodePNG)(const struct StrevioMediaPNGRequest* request, struct StrevioMediaOutcome* outcome);
  // Stream copy of a time range into MP4 with the index at the front, or MOV when MP4 cannot hold
  // the streams; streams neither can hold are left out.
  int32_t (*exportClip)(const struct StrevioMediaExportRequest* request, struct StrevioMediaOutcome* outcome);
  // The first audio track encoded as AAC in an M4A file with the index at the front.
  int32_t (*exportAudio)(const struct StrevioMediaExportRequest* request, struct StrevioMediaOutcome* outcome);
  int32_t (*readPCM)(const struct StrevioMediaPCMRequest* request, struct StrevioMediaOutcome* outcome);
};

typedef const struct StrevioMediaTable* (*StrevioMediaTableFunction)(void);

#ifdef __cplusplus
}
#endif
