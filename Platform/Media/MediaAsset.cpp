/*
 * Builds a MediaAsset either by asking the media module or from facts the caller already has.
 * open() hands the module a callback and a context; addTrack() then translates each reported C
 * struct through trackFrom() and appends it to the asset's own list. After the call open() looks
 * at the status, then at the memory flag, and only then fills in the path, format name and
 * duration.
 */
#include "Platform/Media/MediaAsset.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Platform/Media/MediaInputFile.h"
#include "Platform/Media/MediaModuleInterface.h"

namespace platform {
namespace {

// Receives the module's tracks; nothing may throw back through the module.
struct TrackCollector {
  std::vector<MediaTrack>* tracks = nullptr;
  // Carries a failed allocation back through the module as a flag, for open() to throw again.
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
  // A fact with a "has" flag is copied only when the flag is set, so an unknown one stays absent
  // instead of becoming 0.
  if (info.hasFormatCode) track.formatCode = info.formatCode;
  if (info.hasNaturalSize) track.naturalSize = MediaSize{info.naturalWidth, info.naturalHeight};
  track.preferredTransform = {info.transform[0], info.transform[1], info.transform[2],
                              info.transform[3], info.transform[4], info.transform[5]};
  track.nominalFrameRate = info.nominalFrameRate;
  std::string transfer = textOf(info.transferFunction);
  if (!transfer.empty()) track.transferFunction = std::move(transfer);
  track.containsHDRVideo = info.containsHDRVideo != 0;
  if (info.hasMediaSubtype) track.mediaSubtype = info.mediaSubtype;
  // NaN or infinity becomes 0, the value for an unknown rate.
  track.estimatedDataRate = std::isfinite(info.estimatedDataRate) ? info.estimatedDataRate : 0;
  if (info.hasAudioFormat) track.audioFormat = MediaAudioFormat{info.sampleRate, info.channelsPerFrame};
  return track;
}

void addTrack(void* context, const StrevioMediaTrackInfo* info) {
  auto* collector = static_cast<TrackCollector*>(context);
  // Once an allocation has failed the list has a gap, so later tracks are dropped too.
  if (collector->outOfMemory || info == nullptr) return;
  try {
    collector->tracks->push_back(trackFrom(*info));
  } catch (const std::bad_alloc&) {
    collector->outOfMemory = true;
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
  MediaInputFile file = MediaInputFile::open(path);
  MediaAsset asset;
  // Borrows the asset's list, so the asset must stay in place until the module's read returns.
  TrackCollector collector{&asset.tracks_};
  StrevioMediaRequest request{};
  request.input = file.input();
  request.trackContext = &collector;
  request.addTrack = addTrack;
  StrevioMediaResult result{};
  int32_t status = file.module().read(&request, &result);
  if (status != STREVIO_MEDIA_OK) file.fail(status, result.cause);
  if (collector.outOfMemory) throw std::bad_alloc();

  asset.path_ = path;
  asset.formatName_ = textOf(result.formatName);
  if (result.hasDuration) asset.durationSeconds_ = result.durationSeconds;
  return asset;
}

// Takes the facts as given, without checking them against each other or the file.
MediaAsset MediaAsset::described(std::string path, std::string formatName, std::optional<double> durationSeconds,
                                 std::vector<MediaTrack> tracks) {
  MediaAsset asset;
  asset.path_ = std::move(path);
  asset.formatName_ = std::move(formatName);
  asset.durationSeconds_ = durationSeconds;
  asset.tracks_ = std::move(tracks);
  return asset;
}

}  // namespace platform
