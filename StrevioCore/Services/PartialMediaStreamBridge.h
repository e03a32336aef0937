#pragma once
// Turns one source (a partial, growing or natively unsupported media file, or a remote stream) into a
// growing HLS stream that the media player plays from the bridge's own loopback server.
//
// A main-thread object: its fields, its published state and its callbacks are touched only on the
// main queue, and its work runs as tasks there that suspend for ffmpeg, ffprobe, the server and the
// file system. Each session carries a generation; start and stopSession renew it, and a task that
// finds it changed after a wait ends without touching the bridge, so nothing of an earlier session
// reaches the client once either call has returned.
//
// Everything a session starts ends with it: the ffmpeg pass is terminated, the server session
// unregistered and the session folder deleted, on stopSession, on a new start and when the bridge is
// destroyed. Session folders live in the per-user temporary root "StrevioLiveBridge"; each new bridge
// sweeps entries of that root left over from sessions that ended without cleaning up.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/DedicatedSerialQueue.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/PartialBridgeLiveStatus.h"
#include "StrevioCore/Engine/PartialBridgeState.h"
#include "StrevioCore/Engine/PartialMediaBridgeReason.h"
#include "StrevioCore/Engine/PartialMediaDiagnostic.h"
#include "StrevioCore/Engine/PartialMediaPreflightReport.h"
#include "StrevioCore/Models/BridgeEncodingProfile.h"
#include "StrevioCore/Models/BridgeMediaProbe.h"
#include "StrevioCore/Models/PartialGrowthRefreshOutcome.h"
#include "StrevioCore/Models/SubtitleTrack.h"
#include "StrevioCore/Services/BridgeSessionLock.h"
#include "StrevioCore/Services/LocalHLSStreamServer.h"
#include "StrevioCore/Services/ManagedFFmpegProcess.h"
#include "TarnKit/System/TarnProcessResult.h"
#include "TarnKit/Utilities/TarnAppLogger.h"

namespace strevio {

class PartialMediaStreamBridge final {
 public:
  // The intervals and limits of the bridge; tests shorten them.
  struct Options {
    // Entries of the temporary root last modified longer ago than this are deleted by the sweep.
    double staleDirectoryAgeSeconds = 7200;
    double subtitleProbeTimeoutSeconds = 8;
    double subtitleConversionTimeoutSeconds = 15;
    // How long the first pass of an attempt may run without a segment before the next profile is tried.
    double firstSegmentLimitFileSeconds = 15;
    double firstSegmentLimitRemoteSeconds = 25;
    // The first pass's folder is polled this often until its first segment, then the status this often.
    double firstPassPollSeconds = 0.18;
    double streamingPollSeconds = 0.8;
    // A growing download is measured this often once its first pass has ended.
    double growthWatchIntervalSeconds = 2.5;
    // A continuation pass's playlist is read this often while it runs.
    double continuationPollSeconds = 0.5;
    // A pass that fails before the source's end is resumed where it stopped; after this many resumed
    // passes in a row that add nothing (or this many in all) the stream is reported failed.
    int resumeAttemptsWithoutProgress = 3;
    int resumeAttemptsInAll = 20;
    // A local file that did not grow while its first pass read it but was written to within the last
    // seconds is measured once more after this long: a recording may not have flushed in the meantime.
    double growthSettleSeconds = 1.5;
    // A pass starts, and keeps running, only while the session folder's file system has this much room.
    uint64_t minimumFreeBytes = 32ull * 1024 * 1024;
    // The room left on the file system of a path; statvfs when absent. nullopt when it cannot be read.
    std::function<std::optional<uint64_t>(const std::string& path)> freeSpace;
    // The system clock when absent; must outlive the bridge and its tasks.
    platform::Clock* clock = nullptr;
    // The shared "Strevio" logger when absent.
    std::shared_ptr<tarn::TarnAppLogger> logger;
    LocalHLSStreamServer::Options serverOptions;
  };

  struct FileSizes {
    int64_t logical = 0;
    // Allocated 512-byte blocks × 512; below the logical size for a sparse or preallocated download.
    int64_t allocated = 0;
    friend bool operator==(const FileSizes&, const FileSizes&) = default;
  };

  using ReadyToPlayCallback = std::function<void(const platform::Url& playlistURL, const PartialBridgeLiveStatus&,
                                                 const std::optional<BridgeMediaProbe>&)>;
  using StatusUpdatedCallback = std::function<void(const PartialBridgeLiveStatus&)>;
  using ExtractedSubtitlesCallback = std::function<void(const std::vector<SubtitleTrack>&)>;
  using FailedCallback = std::function<void(const PartialMediaDiagnostic&)>;

  static constexpr const char* kTemporaryRootName = "StrevioLiveBridge";
  static constexpr const char* kLogCategory = "playback";

  // Stores the tool locations (either may be absent) and starts the sweep of stale session folders;
  // returns at once.
  PartialMediaStreamBridge(std::optional<platform::Url> ffmpegURL, std::optional<platform::Url> ffprobeURL);
  PartialMediaStreamBridge(std::optional<platform::Url> ffmpegURL, std::optional<platform::Url> ffprobeURL,
                           Options options);
  // Stops the running session as stopSession does, except that the folder is deleted before returning:
  // no task is left to do it if the process ends next.
  ~PartialMediaStreamBridge();
  PartialMediaStreamBridge(const PartialMediaStreamBridge&) = delete;
  PartialMediaStreamBridge& operator=(const PartialMediaStreamBridge&) = delete;

  const PartialBridgeState& state() const { return state_.value(); }
  // Subscribers receive the current state at once and then every assigned state, just before the
  // field takes it (state() still holds the old value while they run).
  [[nodiscard]] platform::Published<PartialBridgeState>::Subscription subscribeToState(
      std::function<void(const PartialBridgeState&)> subscriber);

  // Whether an ffmpeg location was given; nothing checks that the file exists.
  bool isFFmpegAvailable() const { return ffmpegURL_.has_value(); }
  const std::optional<platform::Url>& ffmpegURL() const { return ffmpegURL_; }
  const std::optional<platform::Url>& ffprobeURL() const { return ffprobeURL_; }

  // Called on the main thread, only when set and only for the current session.
  ReadyToPlayCallback onReadyToPlay;
  StatusUpdatedCallback onStatusUpdated;
  ExtractedSubtitlesCallback onExtractedSubtitles;
  FailedCallback onFailed;

  // Starts a new session, replacing any running one; returns at once.
  void start(const platform::Url& sourceURL, PartialMediaBridgeReason reason,
             const std::optional<PartialMediaPreflightReport>& preflight);
  // Ends the running session, if any, and publishes idle; returns at once; harmless to repeat.
  void stopSession();
  // stopSession, then stops the server in the background. A later start still works.
  void tearDown();

  // Runs one continuation pass now, grown or not, unless one is already reading; never fails, every
  // result is an outcome. Main thread; the bridge must outlive the call.
  asio::awaitable<PartialGrowthRefreshOutcome> checkForNewDownloadedDataNow();

  // The profiles to try for a source, in order; never empty.
  static std::vector<BridgeEncodingProfile> chooseProfiles(const platform::Url& sourceURL,
                                                           const std::optional<BridgeMediaProbe>& probe,
                                                           const std::optional<PartialMediaPreflightReport>& preflight);
  // The arguments after the ffmpeg executable for one pass into passDirectory.
  static std::vector<std::string> buildFFmpegArguments(const platform::Url& sourceURL, BridgeEncodingProfile profile,
                                                       const platform::Url& passDirectory,
                                                       std::optional<double> seekSeconds,
                                                       std::optional<double> timelineOffsetSeconds = std::nullopt);

 private:
  friend struct PartialMediaStreamBridgeTestAccess;

  // Tasks hold this weakly: it expires with the bridge, and a task that finds it gone ends silently.
  struct Anchor {
    PartialMediaStreamBridge* bridge = nullptr;
  };
  struct SubtitleLimits {
    double probeTimeoutSeconds = 8;
    double conversionTimeoutSeconds = 15;
  };

  // The session's first stage: probing and the profile ladder, up to the first ready segment.
  static asio::awaitable<void> runInitialBridgePipeline(std::weak_ptr<Anchor> anchor, platform::Uuid generation,
                                                        platform::Url sourceURL, PartialMediaBridgeReason reason,
                                                        bool isPartialOrGrowing,
                                                        std::optional<PartialMediaPreflightReport> preflight,
                                                        platform::Url ffmpegURL,
                                                        std::optional<platform::Url> ffprobeURL);

  // The growth following of a partial or growing local download once its first pass has ended: a
  // continuation attempt every growthWatchIntervalSeconds, one at a time, until the session ends or the
  // followed download completes. Replaces a running watcher.
  void startGrowthWatcher(const platform::Uuid& generation, const std::string& sessionID,
                          const platform::Url& rootDir, const platform::Url& ffmpegURL);
  static asio::awaitable<void> runGrowthWatcher(std::weak_ptr<Anchor> anchor, platform::Uuid generation,
                                                std::string sessionID, platform::Url rootDir, platform::Url ffmpegURL,
                                                double intervalSeconds);
  // One continuation pass into the next pass folder when the source has grown enough (or forceScan is
  // set, or the finished download has just been followed to its final name); never fails.
  static asio::awaitable<PartialGrowthRefreshOutcome> attemptContinuationIfGrown(
      std::weak_ptr<Anchor> anchor, platform::Uuid generation, std::string sessionID, platform::Url rootDir,
      platform::Url ffmpegURL, bool forceScan);

  // How one continuation pass went: whether it ran (then its ffmpeg's final state and whether it left
  // segments behind), or why it did not.
  struct ContinuationPass {
    enum class Ending { cancelled, folderFailed, startFailed, diskFull, ran };
    Ending ending = Ending::cancelled;
    std::string error;
    bool hasSegments = false;
    ManagedFFmpegProcess::RunState runState;
  };
  // Runs one pass into the next pass folder, from where the stream so far really ends in the source, up
  // to its end; the caller has set isContinuationPassInFlight_. Announces while it runs, raises the pass
  // count once its first segment is ready, and removes its folder when it wrote none.
  static asio::awaitable<ContinuationPass> runContinuationPass(std::weak_ptr<Anchor> anchor, platform::Uuid generation,
                                                               std::string sessionID, platform::Url rootDir,
                                                               platform::Url ffmpegURL, platform::Url source,
                                                               bool isWatchingForGrowth);
  // A first pass that failed before the source's end: resumed passes until one ends cleanly (the
  // stream completes) or they stop making progress (the stream fails with ffmpeg's last words).
  static asio::awaitable<void> resumeInterruptedStream(std::weak_ptr<Anchor> anchor, platform::Uuid generation,
                                                       std::string sessionID, platform::Url rootDir,
                                                       platform::Url ffmpegURL, platform::Url sourceURL,
                                                       ManagedFFmpegProcess::RunState firstPass);
  // Publishes failed with the diagnostic, logs it and tells onFailed.
  void publishFailure(const PartialMediaDiagnostic& diagnostic);
  // Whether the session folder's file system has the room a pass needs.
  bool hasRoomForPass(const platform::Url& rootDir) const;

  // The server calls of a running session, on the server's queue, awaited off the main thread. They hold
  // the server weakly: a suspended task must not be what keeps it, and destroys it, at the process's exit.
  // Registering with a server that has gone throws std::runtime_error; an update is then dropped.
  static asio::awaitable<platform::Url> registerOnServer(std::weak_ptr<platform::DedicatedSerialQueue> queue,
                                                         std::weak_ptr<LocalHLSStreamServer> server,
                                                         std::string sessionID, platform::Url rootDir, bool usesFMP4);
  static asio::awaitable<void> updateOnServer(std::weak_ptr<platform::DedicatedSerialQueue> queue,
                                              std::weak_ptr<LocalHLSStreamServer> server, std::string sessionID,
                                              int64_t passCount, bool isFinished);
  // Sleeps on the main queue; a cancelled sleep ends early and quietly.
  static asio::awaitable<void> pause(double seconds);
  // The bridge behind the anchor while the generation is current and the task not cancelled; else null.
  // cancellation is `co_await asio::this_coro::cancellation_state` of the calling task.
  static PartialMediaStreamBridge* currentBridge(const std::weak_ptr<Anchor>& anchor, const platform::Uuid& generation,
                                                 const asio::cancellation_state& cancellation);

  // The joined figures of the session's passes, read from disk: segments and seconds.
  // isFinished shows the last pass's held-back segment, as the served playlist does once it is closed.
  static LocalHLSJoinedPlaylist inspectSession(const platform::Url& rootDir, bool usesFMP4, int64_t passCount,
                                               bool isFinished = false);
  // Sets the ready segments and buffered seconds from the passes on disk.
  void recountSegments(const platform::Url& rootDir, bool isFinished = false);
  // Publishes streaming (or completed) with the active fields and tells onStatusUpdated.
  void announce(bool isActivelyFeeding, bool isWatchingForGrowth, bool completed = false);
  PartialGrowthRefreshOutcome makeOutcome(PartialGrowthRefreshOutcome::Kind kind, std::string headline,
                                          std::optional<std::string> detail, double addedSeconds,
                                          int64_t allocatedBytes) const;

  // Unregisters the session and deletes its folder (waiting for both), then forgets them when they
  // are still the active ones.
  asio::awaitable<void> cleanupFailedAttempt(std::string sessionID, platform::Url rootDir);

  void startBackgroundSubtitleExtraction(const platform::Uuid& generation, const platform::Url& sourceURL,
                                         const platform::Url& rootDir, const platform::Url& ffmpegURL,
                                         const platform::Url& ffprobeURL);
  static asio::awaitable<void> deliverExtractedSubtitles(std::weak_ptr<Anchor> anchor, platform::Uuid generation,
                                                         platform::Url sourceURL, platform::Url rootDir,
                                                         platform::Url ffmpegURL, platform::Url ffprobeURL,
                                                         SubtitleLimits limits);
  // Converts up to four embedded text subtitle streams to SRT files in tempDir and reads them; empty
  // when nothing could be extracted. Slow and blocking: runs off the main thread.
  static std::vector<SubtitleTrack> extractTextSubtitles(const platform::Url& sourceURL, const platform::Url& tempDir,
                                                         const platform::Url& ffmpegURL,
                                                         const platform::Url& ffprobeURL, SubtitleLimits limits);

  // Starts the sweep on the worker pool and returns at once.
  static void sweepStaleTempDirectoriesAsync(platform::Clock& clock, double maxAgeSeconds);
  // The sweep itself: deletes the direct, non-hidden entries of the temporary root last modified
  // before now minus maxAgeSeconds, except session folders whose lock a live session holds. Nothing when
  // the root is missing or is not safely ours.
  static void sweepStaleTempDirectories(platform::Date now, double maxAgeSeconds);

  // Logical and allocated size of a file; nullopt for a URL that is not a file URL or a failed stat.
  static std::optional<FileSizes> statSizes(const platform::Url& url);

  // The ffmpeg tooling, shared with the pipeline and the growth following.
  static std::optional<tarn::TarnProcessResult> runBoundedProcess(const platform::Url& executable,
                                                                  const std::vector<std::string>& arguments,
                                                                  double timeoutSeconds);
  static asio::awaitable<std::optional<BridgeMediaProbe>> probeStreams(platform::Url executable,
                                                                       platform::Url sourceURL);

  // Twelve lower-case hexadecimal digits, fresh for every ladder attempt.
  static std::string makeSessionID();
  // <temporary root>/<sessionID>/, the root made and checked first. Throws platform::FileError when the
  // root cannot be made or is not safely ours.
  static platform::Url sessionDirectory(const std::string& sessionID);
  // <session folder>/p<passIndex>/
  static platform::Url passDirectory(const platform::Url& sessionDirectory, int64_t passIndex);

  platform::Clock& clock() const;
  bool isCurrent(const platform::Uuid& generation) const { return generation == activeGeneration_; }
  void publish(PartialBridgeState state);
  PartialBridgeLiveStatus makeLiveStatus(const std::string& sessionID, const platform::Url& playlistURL,
                                         bool isActivelyFeeding, bool isWatchingForGrowth) const;
  void log(tarn::TarnLogLevel level, std::string_view message) const;
  // Ends the session's work and forgets it; the folder is deleted in the background or, when
  // deleteFolderNow is set, before returning.
  void endSession(bool deleteFolderNow);

  std::shared_ptr<Anchor> anchor_;
  Options options_;
  platform::Published<PartialBridgeState> state_;
  // Shared with the background server calls, which may outlive the bridge.
  std::shared_ptr<LocalHLSStreamServer> server_;
  // The server's operations in call order and off the main thread: stopping waits for the listener,
  // and a stop queued by tearDown must not overtake, or follow, a later session's registration.
  std::shared_ptr<platform::DedicatedSerialQueue> serverQueue_;
  std::shared_ptr<tarn::TarnAppLogger> logger_;
  std::optional<platform::Url> ffmpegURL_;
  std::optional<platform::Url> ffprobeURL_;
  platform::Uuid activeGeneration_;
  std::optional<std::string> activeSessionID_;
  std::optional<platform::Url> activeRootDir_;
  // Held while the session folder is in use, so that no sweep (of this or another process) deletes it.
  std::optional<BridgeSessionLock> activeSessionLock_;
  std::optional<platform::Url> activeSourceURL_;
  std::optional<platform::Url> activeOriginalURL_;
  std::optional<platform::Url> activePlaylistURL_;
  BridgeEncodingProfile activeProfile_ = BridgeEncodingProfile::copyH264MPEGTS;
  PartialMediaBridgeReason activeReason_ = PartialMediaBridgeReason::nonNativeLocalContainer;
  std::string activeContainerLabel_ = "MEDIA";
  bool activeIsPartialOrGrowing_ = false;
  int64_t activePassCount_ = 1;
  int64_t activeLastLogicalSize_ = 0;
  int64_t activeLastAllocatedSize_ = 0;
  std::optional<double> activeLastDownloadedFraction_;
  double activeBufferedDuration_ = 0;
  int64_t activeReadySegments_ = 0;
  int64_t activeSkippedCorrupt_ = 0;
  bool activeHitBoundary_ = false;
  bool activeFollowedRename_ = false;
  // Where the last pass with segments started in the source (seconds from its start); nullopt when not
  // measured, which for the first pass means "not yet".
  std::optional<double> activePassStartSeconds_;
  // Where the first pass started in the source: the origin of the session's timeline; nullopt until measured.
  std::optional<double> activeSessionStartSeconds_;
  std::optional<PartialMediaPreflightReport> activePreflight_;
  std::shared_ptr<ManagedFFmpegProcess> activeProcess_;
  platform::MainTask bridgeTask_;
  platform::MainTask growthWatchTask_;
  platform::MainTask subtitleTask_;
  bool isContinuationPassInFlight_ = false;
};

}  // namespace strevio
