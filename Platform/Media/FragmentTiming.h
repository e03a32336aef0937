#pragma once
// The times of the samples in fragmented MP4 media segments (HLS ".m4s" files), read from their boxes:
// each "moof" fragment's "traf" of a track gives its first decode time ("tfdt"), its sample durations
// ("trun", else the "tfhd" or "trex" default) and composition offsets, and the track's timescale and edit
// come from the initialisation segment's "moov". A bare media segment holds no timescale, so a prober that
// only sees the segment cannot time it.
//
// Times are seconds of the track's presentation timeline: decode time plus composition offset, less the
// media time at which the track's first media edit begins. A reader of outside input: damaged, truncated
// or unexpected boxes give nullopt, never an exception.
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Media/MediaByteSource.h"

namespace platform::FragmentTiming {

enum class TrackKind { video, audio };

// One track of a fragmented file as its initialisation segment describes it.
struct Track {
  uint32_t trackId = 0;
  uint32_t timescale = 0;
  // The media time shown first (the first non-empty edit's), 0 without an edit list.
  int64_t editMediaTime = 0;
  // The "trex" default, for fragments that give none of their own.
  uint32_t defaultSampleDuration = 0;

  friend bool operator==(const Track&, const Track&) = default;
};

// Where a segment's samples of one track are presented.
struct Span {
  // The first sample in decode order: a segment begins with it, at a keyframe for video.
  double firstSampleSeconds = 0;
  // The latest end (start plus duration) of any of its samples: where the next segment takes over.
  double endSeconds = 0;

  friend bool operator==(const Span&, const Span&) = default;
};

// The first track of the kind ("vide" or "soun" handler) in an initialisation segment.
std::optional<Track> readInitialization(const MediaByteSource& initialization, TrackKind kind);
// The span of the track's samples in one media segment; nullopt when it has none or cannot be timed.
std::optional<Span> readSegment(const MediaByteSource& segment, const Track& track);

// The same for files; a file that cannot be read gives nullopt as well.
std::optional<Track> readInitializationFile(const std::string& path, TrackKind kind);
std::optional<Span> readSegmentFile(const std::string& path, const Track& track);

}  // namespace platform::FragmentTiming
