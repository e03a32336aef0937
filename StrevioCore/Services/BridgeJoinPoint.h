#pragma once
// Where in the source a bridge pass really ended, so that the next pass starts at that very frame.
//
// A pass that ffmpeg ended itself lists a last segment that stops wherever the input stopped; the joined
// playlist holds that segment back and the next pass starts at its first frame, which is a keyframe of
// the stream. A pass that was killed lists only whole segments; the next pass starts where the last one
// ends. Positions are seconds from the source's start, as ffmpeg's input "-ss" counts them, and are
// measured from the packet times in the pass's own segments, never from a sum of segment durations: those
// count from the pass's first packet of any stream and drift by the audio's lead. MPEG-TS segments are timed
// by ffprobe; fragmented MP4 segments, which ffprobe cannot time without their initialisation segment, are
// timed from their boxes.
//
// Everything here reads files or runs ffprobe and blocks: call it off the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Url/Url.h"
#include "StrevioCore/Models/BridgeEncodingProfile.h"

namespace strevio::BridgeJoinPoint {

// How long each ffprobe run may take.
inline constexpr double probeTimeoutSeconds = 6.0;

// The first field of the first line of ffprobe's "-of csv=p=0" output as finite seconds.
std::optional<double> parseFirstSeconds(std::string_view output);

// The time of the first packet of the input's first video stream (first audio stream when audioOnly).
std::optional<double> firstPacketSeconds(const platform::Url& ffprobe, const std::string& input, bool audioOnly);

// Where the first pass starts: the first packet of the source's stream that the pass cuts on, counted from
// the source's start time.
std::optional<double> sourceStartSeconds(const platform::Url& ffprobe, const platform::Url& source, bool audioOnly);

// Where the stream of one pass ends, held-back segment left out, for a pass that began at passStartSeconds.
// fragmented: the pass wrote fragmented MP4 segments, each after its initialisation segment.
std::optional<double> passEndSeconds(const platform::Url& ffprobe, const platform::Url& passDirectory,
                                     int64_t passIndex, double passStartSeconds, bool audioOnly, bool fragmented);

// The "-output_ts_offset" that makes a fragmented MP4 pass seeking to seekSeconds carry on the first pass's
// timeline, which shows the frame at sessionStartSeconds at 0. FFmpeg's HLS reader, and so libmpv, drops
// the fragments of a pass whose decode times start again below those it has already read, discontinuity
// or not. Nothing when the offset would not be positive.
std::optional<double> timelineOffsetSeconds(double seekSeconds, double sessionStartSeconds);

// The input "-ss" that makes a pass of this profile begin with the frame at joinSeconds. A stream copy
// starts at the keyframe at or before the seek (ffmpeg may seek up to 0.13 s early for streams with
// reordered frames), so it aims a little past the keyframe; a transcode keeps the frames from the seek on,
// so it aims a little before the frame.
double seekSeconds(double joinSeconds, BridgeEncodingProfile profile);

}  // namespace strevio::BridgeJoinPoint
