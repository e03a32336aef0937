/*
 * Checks the health of the player's installation and library, and of one target file if given, and
 * folds the results into a scored report. The untargeted checks run together on a worker over one
 * copy of the library. A target is first inspected on a worker; only a file planned for direct
 * playback goes on to the media probe. Problems found on the way become checks with a severity, a
 * detail and often a remediation, and the summary is computed from the finished list.
 */
#include "StrevioCore/Services/MediaPlayerDoctorEngine.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Media/MediaAssetError.h"
#include "Platform/Media/MediaModule.h"
#include "Platform/Text/AsciiText.h"
#include "StrevioCore/Engine/M3UPlaylistParser.h"
#include "StrevioCore/Engine/MediaFileProbe.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Engine/SubtitleToolsAndMediaProbeEngine.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/System/TarnBinaryLocator.h"

namespace strevio::MediaPlayerDoctorEngine {

namespace {

// Each check has a fixed id and title, whatever its outcome, so a report's entries can be told
// apart by id even when the status or text changes.
constexpr const char* kLibraryID = "library-store";
constexpr const char* kLibraryTitle = "Playback Library & Playlist";
constexpr const char* kEnginesID = "subtitle-m3u-engines";
constexpr const char* kEnginesTitle = "Subtitle Retimer & IPTV M3U Engine";
constexpr const char* kHelpersID = "media-helpers";
constexpr const char* kHelpersTitle = "AVFoundation & Optional Media Helpers";
constexpr const char* kTargetID = "target-media";
constexpr const char* kTargetTitle = "Target Media / Subtitle File";
// Shared by the helper check and the target check, which can both find the media module missing.
constexpr const char* kReinstallRemediation =
    "Reinstall strevio: its media module belongs next to the executable or in lib/strevio/ of the installation "
    "prefix.";

// Holds a process-wide replacement for the helper search path. No value means the default
// directories; a value with an empty list means that no directory is searched.
struct HelperDirectoriesOverride {
  std::mutex lock;
  std::optional<std::vector<std::string>> directories;
};

HelperDirectoriesOverride& helperDirectoriesOverride() {
  // A function-local static is created on first use, and C++ makes that creation thread-safe, so
  // the mutex exists before anyone locks it.
  static HelperDirectoriesOverride slot;
  return slot;
}

std::vector<std::string> helperToolDirectories() {
  auto& slot = helperDirectoriesOverride();
  std::lock_guard guard(slot.lock);
  // Returns a copy made under the lock, so a replacement on another thread cannot change the list
  // during a search.
  return slot.directories ? *slot.directories : defaultHelperToolDirectories();
}

// The order of the directories is the priority: the first one with an executable of that name
// wins.
std::optional<std::string> findHelperTool(const std::vector<std::string>& directories, const std::string& name) {
  for (const auto& directory : directories) {
    std::string candidate = directory + "/" + name;
    // A folder, or a file without an execute bit, is no tool.
    if (tarn::TarnBinaryLocator::isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

StrevioDoctorCheck makeCheck(const char* id, const char* title, StrevioDoctorSeverity status, std::string detail,
                             std::optional<std::string> remediation = std::nullopt,
                             std::optional<std::string> technicalDetails = std::nullopt) {
  return StrevioDoctorCheck{id, title, status, std::move(detail), std::move(remediation), std::move(technicalDetails)};
}

// The platform's media layer is the media module beside the executable; it is looked for, not loaded, so
// that a health check without a media file loads no FFmpeg.
StrevioDoctorCheck checkOptionalMediaHelpers() {
  const auto directories = helperToolDirectories();
  const auto ffmpeg = findHelperTool(directories, "ffmpeg");
  const auto ytDlp = findHelperTool(directories, "yt-dlp");
  const std::string helpers =
      fmt::format("ffmpeg={} \u00b7 yt-dlp={}", ffmpeg ? "installed" : "optional", ytDlp ? "installed" : "optional");
  // The technical line gives the paths that were found, or "none", while the detail text says only
  // "installed" or "optional".
  std::string technical = fmt::format("ffmpeg={} yt-dlp={}", ffmpeg.value_or("none"), ytDlp.value_or("none"));
  std::string missing;
  // Only the media module decides pass or fail. Absent helpers are reported as optional and do not
  // lower the status.
  if (!platform::MediaModule::isPresent(missing)) {
    return makeCheck(kHelpersID, kHelpersTitle, StrevioDoctorSeverity::fail,
                     fmt::format("Media layer unavailable: {} \u00b7 {}.", missing, helpers), kReinstallRemediation,
                     std::move(technical));
  }
  return makeCheck(kHelpersID, kHelpersTitle, StrevioDoctorSeverity::pass,
                   fmt::format("Native AVFoundation hardware decode ready \u00b7 {}.", helpers), std::nullopt,
                   std::move(technical));
}

bool isSubtitleExtension(const std::string& lowercasedExtension) {
  return lowercasedExtension == "srt" || lowercasedExtension == "vtt" || lowercasedExtension == "ass" ||
         lowercasedExtension == "ssa";
}

// Parses the whole file, so a pass means the parser accepted it, and the cue count comes from the
// real content. An exception from reading or parsing becomes a failed check that carries its
// message.
StrevioDoctorCheck checkSubtitleFile(const platform::Url& url) {
  const std::string name = url.lastPathComponent();
  try {
    const SubtitleTrack track = SubtitleParser::parseFile(url);
    return makeCheck(
        kTargetID, kTargetTitle, StrevioDoctorSeverity::pass,
        fmt::format("Subtitle '{}' valid ({} cues, {}).", name, track.cues.size(), track.format.displayBadge()));
  } catch (const std::exception& error) {
    return makeCheck(kTargetID, kTargetTitle, StrevioDoctorSeverity::fail,
                     fmt::format("Failed to parse subtitle '{}': {}", name, error.what()),
                     "Check UTF-8 encoding and timestamp syntax.");
  }
}

// Reports a file that will play through the live bridge. An incomplete or growing file is a
// warning with an explanation; a complete one that merely needs the bridge passes.
StrevioDoctorCheck bridgeCheck(const platform::Url& url, const PartialMediaPreflightReport& report,
                               PartialMediaBridgeReason reason) {
  const bool incomplete = report.isLikelyIncompleteOrGrowing;
  std::string fraction;
  if (report.estimatedDownloadedFraction) {
    // The fraction is turned into a percentage with one decimal, so 0.4237 shows as "(~42.4% on
    // disk)". Without an estimate the text is left out.
    fraction = fmt::format(" (~{:.1f}% on disk)", *report.estimatedDownloadedFraction * 100.0);
  }
  std::string detail = fmt::format("Media '{}' ready via Live HLS Bridge [{}{}, reason={}].", url.lastPathComponent(),
                                   report.effectiveContainerLabel(), fraction, reason.rawValue());
  std::optional<std::string> remediation;
  if (incomplete) {
    remediation =
        "Incomplete/growing file detected \u2014 Strevio streams available segments immediately and follows new "
        "downloaded pieces.";
  }
  std::string technical =
      fmt::format("logical={} allocated={} sparse={} incompleteExt={}", report.logicalSizeBytes,
                  report.allocatedSizeBytes, report.isSparseAllocated, report.isIncompleteExtension);
  return makeCheck(kTargetID, kTargetTitle, incomplete ? StrevioDoctorSeverity::warning : StrevioDoctorSeverity::pass,
                   std::move(detail), std::move(remediation), std::move(technical));
}

// A blocked file that may become playable once more data arrives is a warning; otherwise it is a
// failure. The wording comes from the preflight diagnostic.
StrevioDoctorCheck blockedCheck(const PartialMediaDiagnostic& diagnostic) {
  return makeCheck(
      kTargetID, kTargetTitle,
      diagnostic.canRetryWhenMoreDataArrives ? StrevioDoctorSeverity::warning : StrevioDoctorSeverity::fail,
      diagnostic.title + " \u2014 " + diagnostic.measuredCause, diagnostic.remediation, diagnostic.technicalDetails);
}

StrevioDoctorCheck probedCheck(const MediaFileProbeReport& report) {
  // Dimensions are shown only when both are known; with either one absent the file is described as
  // audio-only.
  std::string picture = "audio-only";
  if (report.width && report.height) picture = fmt::format("{}\u00d7{}", *report.width, *report.height);
  return makeCheck(kTargetID, kTargetTitle, StrevioDoctorSeverity::pass,
                   fmt::format("Media '{}' playable ({}{}, {:.1f}s, v={} a={} s={}).", report.fileName, picture,
                               report.isHDR ? " HDR" : "", report.durationSeconds, report.videoTrackCount,
                               report.audioTrackCount, report.subtitleTrackCount));
}

// The severity depends on ffmpeg: with it the bridge remains as a second way to open the file, so
// a failed native probe is only a warning.
StrevioDoctorCheck probeFailedCheck(const platform::Url& url, const std::string& message, bool hasFFmpeg) {
  return makeCheck(kTargetID, kTargetTitle, hasFFmpeg ? StrevioDoctorSeverity::warning : StrevioDoctorSeverity::fail,
                   fmt::format("Native AVFoundation probe failed for '{}': {}", url.lastPathComponent(), message),
                   hasFFmpeg ? "Strevio will automatically fall back to the fault-tolerant ffmpeg Live Stream Bridge "
                               "when opened."
                             : "Install ffmpeg (`brew install ffmpeg`) or verify the media container is not corrupt "
                               "or DRM-encrypted.");
}

// The media module is part of the installation; without it no file can be probed, and the bridge is no
// way around that.
StrevioDoctorCheck mediaModuleMissingCheck(const platform::Url& url, const std::string& message) {
  return makeCheck(kTargetID, kTargetTitle, StrevioDoctorSeverity::fail,
                   fmt::format("Media probe unavailable for '{}': {}", url.lastPathComponent(), message),
                   kReinstallRemediation);
}

// What the file-system part of the target check found: a finished check, or a media file that plays
// directly and still needs the probe.
struct TargetInspection {
  std::optional<StrevioDoctorCheck> check;
  bool hasFFmpeg = false;
};

// Goes from cheap to costly: existence, subtitle parsing, file type, then the preflight of a media
// file. It returns an empty check only for the direct playback plan, which tells checkTargetFile
// to run the probe.
TargetInspection inspectTarget(const platform::Url& url) {
  const std::string standardizedPath = url.standardized().path();
  const platform::FileStatus status = platform::FileIO::status(standardizedPath);
  auto failed = [](std::string detail, const char* remediation) {
    return TargetInspection{
        makeCheck(kTargetID, kTargetTitle, StrevioDoctorSeverity::fail, std::move(detail), std::string(remediation)),
        false};
  };
  if (!status.exists) {
    // A missing file, a path that runs through a non-folder, and a status without an error number
    // all read as "not found". Other errors, such as a permission problem, are reported with the
    // system's description.
    if (status.errorNumber == ENOENT || status.errorNumber == ENOTDIR || status.errorNumber == 0) {
      return failed("Target file not found: " + standardizedPath, "Verify the file path exists and is readable.");
    }
    return failed(fmt::format("Target file cannot be opened: {}: {}", standardizedPath,
                              platform::FileIO::describeError(status.errorNumber)),
                  "Verify the file path exists and is readable.");
  }
  // The extension is lowercased first, so "Movie.SRT" is treated as a subtitle too. This branch
  // returns before ffmpeg is looked up, as parsing a subtitle does not depend on it.
  if (isSubtitleExtension(platform::AsciiText::lowercased(url.pathExtension()))) return {checkSubtitleFile(url), false};
  // A folder, FIFO or device holds no media the player could open, however it would be tried (a
  // subtitle path goes to the subtitle reader, which says why it cannot read it).
  if (status.isDirectory) {
    return failed("Target is a folder, not a regular file: " + standardizedPath, "Name a media or subtitle file.");
  }
  if (!status.isRegularFile) {
    return failed("Target is not a regular file: " + standardizedPath, "Name a media or subtitle file.");
  }

  // The binary locator does this lookup, and the directory list used by the helper check is not
  // passed to it. The result feeds the preflight and later sets the severity of a failed probe.
  const bool hasFFmpeg = tarn::TarnBinaryLocator::locate("ffmpeg", platform::Bundle::main(), {}).has_value();
  const PartialMediaPreflightReport report =
      PartialMediaPreflightEngine::inspectLocalFile(url, hasFFmpeg, platform::Date::now());
  const PartialMediaPlaybackPlan& plan = report.recommendedPlan;
  switch (plan.kind()) {
    case PartialMediaPlaybackPlan::Kind::liveStreamBridge:
      // The reason is dereferenced without a test, so a bridge plan has to carry one; likewise a
      // blocked plan has to carry its diagnostic.
      return {bridgeCheck(url, report, *plan.reason()), hasFFmpeg};
    case PartialMediaPlaybackPlan::Kind::blocked:
      return {blockedCheck(*plan.diagnostic()), hasFFmpeg};
    case PartialMediaPlaybackPlan::Kind::nativeDirect:
      // Left to the probe: a plan for direct playback does not yet show that the file can be
      // opened.
      break;
  }
  return {std::nullopt, hasFFmpeg};
}

// The checks that need no target, with the counts of the library copy they were made from.
struct LibraryChecks {
  std::vector<StrevioDoctorCheck> checks;
  int64_t playlistCount = 0;
  int64_t recentCount = 0;
  int64_t tvChannelCount = 0;
};

LibraryChecks runUntargetedChecks(const PlaybackLibraryStore& store) {
  // One copy serves both the library check and the counts, so the numbers in the report agree with
  // each other even if the store changes meanwhile.
  const PlaybackLibrarySnapshot copy = store.currentSnapshot();
  LibraryChecks result;
  result.checks.push_back(evaluateLibrary(copy, store.libraryFileURL(), store.documentReadFailure()));
  result.checks.push_back(checkSubtitleAndM3UEngines());
  result.checks.push_back(checkOptionalMediaHelpers());
  result.playlistCount = static_cast<int64_t>(copy.playlist.size());
  result.recentCount = static_cast<int64_t>(copy.recentItems.size());
  result.tvChannelCount = static_cast<int64_t>(copy.tvChannels.size());
  return result;
}

// An unreadable document would show as an empty, healthy library; the user's data is in that file, so
// say which file and why, and what the player will do with it.
StrevioDoctorCheck unreadableLibraryCheck(const std::string& storePath,
                                          const PlaybackLibraryStoreReadFailure& failure) {
  std::string detail =
      tarn::tarnText(fmt::format("The library document '{}' could not be read: {}.", storePath,
                                 failure.englishDescription()),
                     fmt::format("Kitaplık belgesi '{}' okunamadı: {}.", storePath, failure.turkishDescription()));
  std::string remediation = tarn::tarnText(
      "Strevio keeps this file aside as library.json.unreadable-<date and time> at its next save and starts a new "
      "library; restore the document from a backup to keep its contents.",
      "Strevio bir sonraki kayıtta bu dosyayı library.json.unreadable-<tarih ve saat> adıyla kenara ayırır ve yeni "
      "bir kitaplık başlatır; içeriğini korumak için belgeyi bir yedekten geri yükleyin.");
  // A warning and not a failure. The technical line uses the failure's token in place of the
  // localized description.
  return makeCheck(kLibraryID, kLibraryTitle, StrevioDoctorSeverity::warning, std::move(detail),
                   std::move(remediation), fmt::format("store={} unreadable={}", storePath, failure.token()));
}

}  // namespace

// The search order when no replacement is set: a tool in /opt/homebrew/bin is preferred to one of
// the same name in /usr/bin.
std::vector<std::string> defaultHelperToolDirectories() { return {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"}; }

// Replaces the helper search path for the whole process; passing no value restores the defaults.
// It affects lookups that start afterwards, as a running one works on its own copy.
void replaceHelperToolDirectories(std::optional<std::vector<std::string>> directories) {
  auto& slot = helperDirectoriesOverride();
  std::lock_guard guard(slot.lock);
  slot.directories = std::move(directories);
}

// Judges the library from a snapshot, looking at the disk only to see whether playlist files
// exist. A read failure is handled first, because the snapshot then says nothing about the user's
// real library.
StrevioDoctorCheck evaluateLibrary(const PlaybackLibrarySnapshot& snapshot, const platform::Url& storeURL,
                                   const std::optional<PlaybackLibraryStoreReadFailure>& readFailure) {
  if (readFailure) return unreadableLibraryCheck(storeURL.path(), *readFailure);
  int64_t missing = 0;
  for (const auto& item : snapshot.playlist) {
    // A remote stream has no file on disk to look for.
    if (item.isRemoteStream) continue;
    if (!platform::FileIO::exists(item.url.path())) ++missing;
  }
  const std::string storePath = storeURL.path();
  if (missing > 0) {
    return makeCheck(
        kLibraryID, kLibraryTitle, StrevioDoctorSeverity::warning,
        fmt::format("{} of {} local playlist item(s) are missing on disk.", missing, snapshot.playlist.size()),
        "Reconnect external media drives or clear stale entries from Strevio's playlist.",
        fmt::format("store={} missing={}", storePath, missing));
  }
  return makeCheck(kLibraryID, kLibraryTitle, StrevioDoctorSeverity::pass,
                   fmt::format("{} playlist item(s), {} recent, {} IPTV channel(s), {} resume bookmark(s).",
                               snapshot.playlist.size(), snapshot.recentItems.size(), snapshot.tvChannels.size(),
                               snapshot.resumePositions.size()),
                   std::nullopt, "store=" + storePath);
}

// Runs small built-in samples through the subtitle and playlist code, without touching files or
// the network. The steps are chained: the parsed cue is shifted, stripped of its tag and exported,
// so a fault in an early step shows in the later conditions.
StrevioDoctorCheck checkSubtitleAndM3UEngines() {
  const std::string srtSample = "1\n00:00:01,000 --> 00:00:03,000\n[MUSIC] Hello Strevio!";
  const auto parsed = SubtitleParser::parseSRT(srtSample);
  const auto retimed = SubtitleToolsAndMediaProbeEngine::retime(parsed, 1.5, std::nullopt, std::nullopt);
  const auto stripped = SubtitleToolsAndMediaProbeEngine::stripSDHTags(retimed);
  const std::string webVTT = SubtitleToolsAndMediaProbeEngine::exportWebVTT(stripped);
  const std::string m3uSample =
      "#EXTM3U\n#EXTINF:-1 group-title=\"News\",Sample Stream\nhttps://streams.example.com/live.m3u8";
  const auto channels = M3UPlaylistParser::parse(m3uSample, std::nullopt);

  // The cue starts at 1.0 s and is shifted by 1.5 s, so 2.5 s is expected, with a tolerance of
  // 0.01 for floating-point rounding. The emptiness test must come before the calls to front(),
  // which are undefined on an empty list. rfind with position 0 tests whether the export begins
  // with "WEBVTT".
  const bool passed = parsed.size() == 1 && !stripped.empty() && std::abs(stripped.front().startTime - 2.5) < 0.01 &&
                      stripped.front().text.find("[MUSIC]") == std::string::npos && webVTT.rfind("WEBVTT", 0) == 0 &&
                      channels.size() == 1;
  if (passed) {
    return makeCheck(kEnginesID, kEnginesTitle, StrevioDoctorSeverity::pass,
                     "SRT/WebVTT retimer, SDH tag stripper, and M3U IPTV parser verified.", std::nullopt,
                     "shiftedStart=2.5s channels=1");
  }
  return makeCheck(kEnginesID, kEnginesTitle, StrevioDoctorSeverity::fail,
                   "Subtitle SRT/WebVTT retimer or M3U parser self-test failed.",
                   "Run the StrevioCore automated test suite and inspect SubtitleParser and M3UPlaylistParser.");
}

// g++ 12 inlines asio's recycling frame allocator into this coroutine and then reports its matching
// delete as mismatched (a false positive; the frame is allocated and freed by the same pair).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<StrevioDoctorCheck> checkTargetFile(platform::Url url) {
  // The file inspection may block on the disk, so it runs on a worker. The lambda has its own copy
  // of the URL, and the coroutine keeps its parameter for the probe and the messages.
  auto inspect = [url] { return inspectTarget(url); };
  TargetInspection inspection = co_await platform::runOnWorker(std::move(inspect));
  if (!inspection.check) {
    std::optional<MediaFileProbeReport> report;
    std::string failure;
    bool moduleMissing = false;
    // Exceptions of the probe are turned into text here, so a file that cannot be probed still
    // yields a check instead of ending the whole run.
    try {
      report = co_await SubtitleToolsAndMediaProbeEngine::probeMediaFile(url);
    } catch (const platform::MediaAssetError& error) {
      failure = error.what();
      // This error type is caught on its own because its reason separates a missing module, which
      // is an installation problem, from a fault in the file.
      moduleMissing = error.reason() == platform::MediaAssetError::Reason::moduleUnavailable;
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // A report means success. Without one, the missing module is tested before the general
    // failure, whose advice about ffmpeg would not help in that case.
    inspection.check = report          ? probedCheck(*report)
                       : moduleMissing ? mediaModuleMissingCheck(url, failure)
                                       : probeFailedCheck(url, failure, inspection.hasFFmpeg);
  }
  co_return std::move(*inspection.check);
}
#pragma GCC diagnostic pop

// Reduces the checks to a score, an overall status and a line of text. One failure outweighs any
// number of warnings for the status. An empty list gives a score of 100 and "Healthy".
Summary summarize(const std::vector<StrevioDoctorCheck>& checks) {
  int64_t failed = 0;
  int64_t warnings = 0;
  for (const auto& check : checks) {
    if (check.status == StrevioDoctorSeverity::fail) ++failed;
    if (check.status == StrevioDoctorSeverity::warning) ++warnings;
  }
  const int64_t total = static_cast<int64_t>(checks.size());
  Summary summary;
  // Counts are bounded by the list's size, so the products cannot overflow for any list that fits in memory.
  summary.score = std::max<int64_t>(0, 100 - 30 * failed - 10 * warnings);
  summary.overall = failed > 0     ? StrevioDoctorSeverity::fail
                    : warnings > 0 ? StrevioDoctorSeverity::warning
                                   : StrevioDoctorSeverity::pass;
  const char* label = failed > 0 ? "Critical" : warnings > 0 ? "Warning" : "Healthy";
  // Whatever is neither a failure nor a warning counts as passed: four checks with one failure and
  // two warnings read "1 passed, 2 warning(s), 1 failed".
  summary.text = fmt::format("{} ({}/100) \u00b7 {} passed, {} warning(s), {} failed.", label, summary.score,
                             total - failed - warnings, warnings, failed);
  return summary;
}

// Produces the whole report. The store is taken by reference and read on a worker thread after the
// coroutine has suspended, so the caller must keep it alive until the run completes.
asio::awaitable<StrevioDoctorReport> run(const PlaybackLibraryStore& store,
                                         std::optional<platform::Url> targetFileURL) {
  const PlaybackLibraryStore* storePointer = &store;
  auto untargeted = [storePointer] { return runUntargetedChecks(*storePointer); };
  LibraryChecks collected = co_await platform::runOnWorker(std::move(untargeted));
  // The target check starts after the untargeted ones have finished and is appended last. Without
  // a target the report has just the untargeted checks.
  if (targetFileURL) {
    StrevioDoctorCheck target = co_await checkTargetFile(std::move(*targetFileURL));
    collected.checks.push_back(std::move(target));
  }

  // Must come before the list is moved into the report below; summarizing a moved-from list would
  // no longer describe these checks.
  const Summary summary = summarize(collected.checks);
  StrevioDoctorReport report;
  report.overallStatus = summary.overall;
  report.healthScore = summary.score;
  report.summary = summary.text;
  report.playlistCount = collected.playlistCount;
  report.recentCount = collected.recentCount;
  report.tvChannelCount = collected.tvChannelCount;
  report.checks = std::move(collected.checks);
  // Marks the end of the run, after the target was inspected and probed.
  report.checkedAt = platform::Date::now();
  co_return report;
}

}  // namespace strevio::MediaPlayerDoctorEngine
