#pragma once
// The live bridge's short runs of ffmpeg and ffprobe and the command lines of its passes: a run with a
// time limit, the ffprobe stream summary, the ladder of encoding profiles to try for a source, and the
// complete ffmpeg arguments of one HLS pass. The tool locations always come from the caller; nothing
// here searches for them.
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/PartialMediaPreflightReport.h"
#include "StrevioCore/Models/BridgeEncodingProfile.h"
#include "StrevioCore/Models/BridgeMediaProbe.h"
#include "TarnKit/System/TarnProcessResult.h"

namespace strevio::BridgeFFmpegTooling {

// No run is given less than this, whatever the caller asks.
inline constexpr double minimumTimeoutSeconds = 0.5;
// The stream summary's own limit.
inline constexpr double probeTimeoutSeconds = 6.0;

// Runs the tool (a file URL) with the arguments, standard output kept whole, and cancels it through the
// kit's cancellation once max(timeoutSeconds, 0.5) seconds have passed (a limit that is not a number
// counts as 0.5, an infinite one as none). Returns the result whatever the exit status; nullopt when the
// limit fired or the tool could not start. Blocks the calling thread: never call it on the main thread.
std::optional<tarn::TarnProcessResult> runBoundedProcess(const platform::Url& executable,
                                                         const std::vector<std::string>& arguments,
                                                         double timeoutSeconds);

// ffprobe's arguments for the stream summary of a source, the input last.
std::vector<std::string> probeArguments(const platform::Url& sourceURL);

// The stream summary of a source: ffprobe through a bounded run of 6 seconds on the worker pool, its JSON
// read by BridgeStreamSummaryParser. nullopt when the run failed, exited non-zero or printed no summary.
asio::awaitable<std::optional<BridgeMediaProbe>> probeStreams(platform::Url executable, platform::Url sourceURL);

// The profiles to try, in order; never empty.
std::vector<BridgeEncodingProfile> chooseProfiles(const platform::Url& sourceURL,
                                                  const std::optional<BridgeMediaProbe>& probe,
                                                  const std::optional<PartialMediaPreflightReport>& preflight);

// The arguments after the ffmpeg executable for one pass into passDirectory (a file URL): input options,
// reconnects for a source that is no file, a seek when seekSeconds is above 0.25 (and finite), the input,
// the profile's stream options, the HLS options, the segment names and the playlist "stream.m3u8".
// timelineOffsetSeconds (finite and above 0) shifts a fragmented MP4 pass's times by that much and keeps
// them in its fragments' decode times, so that it carries on an earlier pass's timeline.
std::vector<std::string> buildFFmpegArguments(const platform::Url& sourceURL, BridgeEncodingProfile profile,
                                              const platform::Url& passDirectory, std::optional<double> seekSeconds,
                                              std::optional<double> timelineOffsetSeconds = std::nullopt);

}  // namespace strevio::BridgeFFmpegTooling
