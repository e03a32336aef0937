/*
 * Measures how much of the source a pass covered and turns that into the next pass's seek.
 * sourceStartSeconds gives the position of the first pass; passEndSeconds adds the span between a
 * pass's first and last segments to its start; seekSeconds adjusts the resulting join for the
 * profile, and timelineOffsetSeconds derives the output shift from a seek. Each position builds on
 * the one before it, so an error in one pass's start carries into those after it. A failed reading
 * gives nullopt, not an estimate.
 */
#include "StrevioCore/Services/BridgeJoinPoint.h"

#include <cmath>
#include <exception>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Media/FragmentTiming.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/TextScanning.h"
#include "StrevioCore/Engine/LocalHLSPlaylistEngine.h"
#include "StrevioCore/Services/BridgeFFmpegTooling.h"

namespace strevio::BridgeJoinPoint {
namespace {

// Past the landing point of ffmpeg's early seek for reordered streams (3/23 s), well below any usual
// keyframe distance.
constexpr double kCopyLead = 0.135;
// Below a frame's distance at any rate up to 200 frames per second.
constexpr double kTranscodeLead = 0.004;

std::optional<double> runForSeconds(const platform::Url& ffprobe, const std::vector<std::string>& arguments) {
  const auto result = BridgeFFmpegTooling::runBoundedProcess(ffprobe, arguments, probeTimeoutSeconds);
  if (!result || result->exitCode != 0) return std::nullopt;
  return parseFirstSeconds(result->stdout);
}

std::string inputOf(const platform::Url& url) { return url.isFileURL() ? url.path() : url.absoluteString(); }

}  // namespace

// Cutting at the comma drops further fields that ffprobe may print after the time: "1.400000,x"
// gives 1.4. Without a line end or a comma the whole text is used.
std::optional<double> parseFirstSeconds(std::string_view output) {
  const std::size_t lineEnd = output.find_first_of("\r\n");
  std::string_view line = output.substr(0, lineEnd);
  line = line.substr(0, line.find(','));
  return platform::NumberText::parseFiniteDouble(platform::TextScanning::trimWhitespace(line));
}

// The interval "%+#1" ends the reading after one packet, so a long source costs no more than a
// short one.
std::optional<double> firstPacketSeconds(const platform::Url& ffprobe, const std::string& input, bool audioOnly) {
  return runForSeconds(ffprobe, {"-v", "error", "-select_streams", audioOnly ? "a:0" : "v:0", "-show_entries",
                                 "packet=pts_time", "-read_intervals", "%+#1", "-of", "csv=p=0", input});
}

// Takes two ffprobe runs, one after the other, so it can block for about twice
// probeTimeoutSeconds.
std::optional<double> sourceStartSeconds(const platform::Url& ffprobe, const platform::Url& source, bool audioOnly) {
  const std::string input = inputOf(source);
  const std::optional<double> start =
      runForSeconds(ffprobe, {"-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", input});
  const std::optional<double> first = firstPacketSeconds(ffprobe, input, audioOnly);
  if (!start || !first) return std::nullopt;
  // ffmpeg adds the container's start time to an input seek, so it is taken off here: a first
  // packet at 1.48 in a source starting at 1.40 gives 0.08.
  return *first - *start;
}

std::optional<double> passEndSeconds(const platform::Url& ffprobe, const platform::Url& passDirectory,
                                     int64_t passIndex, double passStartSeconds, bool audioOnly, bool fragmented) {
  std::string text;
  try {
    text = platform::FileIO::readFile(passDirectory.appendingPathComponent("stream.m3u8").path());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const LocalHLSPassPlaylist pass = LocalHLSPlaylistEngine::parsePassPlaylist(text, passIndex, passDirectory);
  if (pass.segments.empty()) return std::nullopt;
  // The held-back last segment of an ended pass is where the next one starts; a pass with nothing else
  // kept nothing.
  if (pass.isEnded && pass.segments.size() == 1) return passStartSeconds;
  const auto pathOf = [&](const std::string& name) { return passDirectory.appendingPathComponent(name).path(); };
  if (fragmented) {
    // Both segments are read against the initialisation segment the pass names for its first one.
    const std::string initialization = pass.segments.front().mapFilename.value_or("init.mp4");
    const auto track = platform::FragmentTiming::readInitializationFile(
        pathOf(initialization),
        audioOnly ? platform::FragmentTiming::TrackKind::audio : platform::FragmentTiming::TrackKind::video);
    if (!track) return std::nullopt;
    // Only the difference between the two segments is used, so an output offset given to the pass
    // cancels out: times of 40 and 48 give 8, as 0 and 8 would.
    const auto first = platform::FragmentTiming::readSegmentFile(pathOf(pass.segments.front().filename), *track);
    const auto last = platform::FragmentTiming::readSegmentFile(pathOf(pass.segments.back().filename), *track);
    if (!first || !last) return std::nullopt;
    // A killed pass ends where the last presented frame of its last whole segment ends.
    const double kept = (pass.isEnded ? last->firstSampleSeconds : last->endSeconds) - first->firstSampleSeconds;
    return passStartSeconds + kept;
  }
  const auto packetTime = [&](const LocalHLSSegmentEntry& segment) {
    return firstPacketSeconds(ffprobe, pathOf(segment.filename), audioOnly);
  };
  const std::optional<double> first = packetTime(pass.segments.front());
  const std::optional<double> last = packetTime(pass.segments.back());
  if (!first || !last) return std::nullopt;
  // With a start of 100, first packets at 10 and 18 and a last duration of 2, an ended pass gives
  // 108 and a killed one 110. When a killed pass has a single segment, first and last are the same
  // and its duration alone counts.
  const double kept = *last - *first + (pass.isEnded ? 0.0 : pass.segments.back().durationSeconds);
  return passStartSeconds + kept;
}

std::optional<double> timelineOffsetSeconds(double seekSeconds, double sessionStartSeconds) {
  // A seek to 95 in a session that began at 90 gives 5; a seek to the session's start needs no
  // shift and gives nothing.
  const double offset = seekSeconds - sessionStartSeconds;
  if (!std::isfinite(offset) || !(offset > 0)) return std::nullopt;
  return offset;
}

double seekSeconds(double joinSeconds, BridgeEncodingProfile profile) {
  // For a join at 10 a copy seeks to 10.135, which is still past the keyframe after ffmpeg's early
  // landing of about 0.130; a transcode seeks to 9.996. A join at 0.002 would make the transcode's
  // seek negative, so it becomes 0.
  const double seek = profile.isZeroReencodeCopy() ? joinSeconds + kCopyLead : joinSeconds - kTranscodeLead;
  return seek > 0 ? seek : 0;
}

}  // namespace strevio::BridgeJoinPoint
