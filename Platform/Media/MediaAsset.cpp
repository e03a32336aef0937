#include "Platform/Media/MediaAsset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "Platform/Files/FileIO.h"
#include "Platform/Media/MediaModule.h"
#include "Platform/Media/MediaModuleInterface.h"

namespace platform {
namespace {

// Besides FFmpeg's own probe limits: a raw-stream demuxer that finds no frame would read a whole
// zero-filled download.
constexpr uint64_t kReadBudgetBytes = uint64_t{64} << 20;
constexpr double kReadBudgetSeconds = 5;

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Receives the module's tracks; nothing may throw back through the module.
struct TrackCollector {
  std::vector<MediaTrack>* tracks = nullptr;
  bool outOfMemory = false;
};

MediaTrackKind kindFrom(int32_t kind) {
  switch (kind) {
    case STREVIO_MEDIA_TRACK_VIDEO:
      return MediaTrackKind::video;
    case STREVIO_MEDIA_TRACK_AUDIO:
      return MediaTrackKind::audio;
    case STREVIO_MEDIA_TRACK_SUBTITLE:
      return MediaTrackKind::subtitle;
    case STREVIO_MEDIA_TRACK_CLOSED_CAPTION:
      return MediaTrackKind::closedCaption;
    default:
      return MediaTrackKind::other;
  }
}

// The module's fixed text fields, read no further than their size even when unterminated.
template <std::size_t N>
std::string textOf(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N));
}

MediaTrack trackFrom(const StrevioMediaTrackInfo& info) {
  MediaTrack track;
  track.kind = kindFrom(info.kind);
  if (info.hasFormatCode) track.formatCode = info.formatCode;
  if (info.hasNaturalSize) track.naturalSize = MediaSize{info.naturalWidth, info.naturalHeight};
  track.preferredTransform = {info.transform[0], info.transform[1], info.transform[2],
                              info.transform[3], info.transform[4], info.transform[5]};
  track.nominalFrameRate = info.nominalFrameRate;
  std::string transfer = textOf(info.transferFunction);
  if (!transfer.empty()) track.transferFunction = std::move(transfer);
  track.containsHDRVideo = info.containsHDRVideo != 0;
  if (info.hasAudioFormat) track.audioFormat = MediaAudioFormat{info.sampleRate, info.channelsPerFrame};
  return track;
}

void addTrack(void* context, const StrevioMediaTrackInfo* info) {
  auto* collector = static_cast<TrackCollector*>(context);
  if (collector->outOfMemory || info == nullptr) return;
  try {
    collector->tracks->push_back(trackFrom(*info));
  } catch (const std::bad_alloc&) {
    collector->outOfMemory = true;
  }
}

MediaAssetError::Reason reasonFor(int32_t status) {
  switch (status) {
    case STREVIO_MEDIA_REFUSED_FORMAT:
      return MediaAssetError::Reason::refusedFormat;
    case STREVIO_MEDIA_UNSUPPORTED_MEDIA:
      return MediaAssetError::Reason::unsupportedMedia;
    default:
      return MediaAssetError::Reason::unreadable;
  }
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

  // O_NONBLOCK: opening a FIFO without a writer must not wait; it is refused below.
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) throw MediaAssetError(Reason::unreadable, path, FileIO::describeError(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) throw MediaAssetError(Reason::unreadable, path, FileIO::describeError(errno));
  if (S_ISDIR(info.st_mode)) throw MediaAssetError(Reason::notARegularFile, path, FileIO::describeError(EISDIR));
  if (!S_ISREG(info.st_mode)) throw MediaAssetError(Reason::notARegularFile, path, "Not a regular file");

  std::string moduleFailure;
  StrevioMediaReadFunction read = MediaModule::entryPoint(moduleFailure);
  if (read == nullptr) throw MediaAssetError(Reason::moduleUnavailable, path, moduleFailure);

  MediaAsset asset;
  TrackCollector collector{&asset.tracks_};
  StrevioMediaRequest request{};
  request.fd = file.fd;
  request.fileSize = static_cast<int64_t>(info.st_size);
  request.fileName = path.c_str();  // FFmpeg weighs the extension when it guesses a format
  request.readBudgetBytes = kReadBudgetBytes;
  request.readBudgetSeconds = kReadBudgetSeconds;
  request.trackContext = &collector;
  request.addTrack = addTrack;
  StrevioMediaResult result{};
  int32_t status = read(&request, &result);
  if (status != STREVIO_MEDIA_OK) throw MediaAssetError(reasonFor(status), path, textOf(result.cause));
  if (collector.outOfMemory) throw std::bad_alloc();

  asset.path_ = path;
  asset.formatName_ = textOf(result.formatName);
  if (result.hasDuration) asset.durationSeconds_ = result.durationSeconds;
  return asset;
}

}  // namespace platform
