#pragma once
// Reaches the bridge's private parts from its tests: the static helpers, and a stand-in for the first
// stage of a session (a registered server session, a session folder and a running pass) so that the
// lifecycle can be checked without the real pipeline.
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "Platform/Files/FileIO.h"
#include "StrevioCore/Models/PartialGrowthRefreshOutcome.h"
#include "StrevioCore/Services/ManagedFFmpegProcess.h"
#include "StrevioCore/Services/PartialMediaStreamBridge.h"

namespace strevio {

struct PartialMediaStreamBridgeTestAccess {
  using Bridge = PartialMediaStreamBridge;

  struct StreamingSession {
    platform::Uuid generation;
    std::string sessionID;
    platform::Url rootDir = platform::Url::fileURL("/");
    platform::Url playlistURL = platform::Url::fileURL("/");
    std::shared_ptr<ManagedFFmpegProcess> process;
  };

  // What the first stage does up to its first ready segment: a fresh session folder with "p0", a
  // registered server session, a pass launched with the given program, `streaming` published and
  // onReadyToPlay called.
  static StreamingSession beginStreaming(Bridge& bridge, const platform::Url& passProgram,
                                         const std::vector<std::string>& passArguments) {
    StreamingSession session;
    // This stands in for the real first stage, which must not run as well.
    bridge.bridgeTask_.cancel();
    session.generation = bridge.activeGeneration_;
    session.sessionID = Bridge::makeSessionID();
    session.rootDir = Bridge::sessionDirectory(session.sessionID);
    platform::FileIO::createDirectories(Bridge::passDirectory(session.rootDir, 0).path());
    session.playlistURL = bridge.server_->registerSession(session.sessionID, session.rootDir, false);
    session.process = std::make_shared<ManagedFFmpegProcess>(passProgram, passArguments);
    session.process->start();
    bridge.activeProcess_ = session.process;
    bridge.activeSessionID_ = session.sessionID;
    bridge.activeRootDir_ = session.rootDir;
    bridge.activePlaylistURL_ = session.playlistURL;
    const PartialBridgeLiveStatus status = bridge.makeLiveStatus(session.sessionID, session.playlistURL, true, false);
    bridge.publish(PartialBridgeState::streaming(status));
    if (bridge.onReadyToPlay) bridge.onReadyToPlay(session.playlistURL, status, std::nullopt);
    return session;
  }

  static const platform::Uuid& generation(const Bridge& bridge) { return bridge.activeGeneration_; }
  static std::shared_ptr<ManagedFFmpegProcess> activeProcess(const Bridge& bridge) { return bridge.activeProcess_; }
  static int64_t passCount(const Bridge& bridge) { return bridge.activePassCount_; }
  static double bufferedDuration(const Bridge& bridge) { return bridge.activeBufferedDuration_; }
  static bool isContinuationPassInFlight(const Bridge& bridge) { return bridge.isContinuationPassInFlight_; }
  static bool isPartialOrGrowing(const Bridge& bridge) { return bridge.activeIsPartialOrGrowing_; }
  static bool hasSubtitleTask(const Bridge& bridge) { return bridge.subtitleTask_.isValid(); }
  static bool hasGrowthWatcher(const Bridge& bridge) {
    return bridge.growthWatchTask_.isValid() && !bridge.growthWatchTask_.isFinished();
  }
  static void setBaseline(Bridge& bridge, int64_t logical, int64_t allocated) {
    bridge.activeLastLogicalSize_ = logical;
    bridge.activeLastAllocatedSize_ = allocated;
  }
  static void setBufferedDuration(Bridge& bridge, double seconds) { bridge.activeBufferedDuration_ = seconds; }
  static void setContinuationPassInFlight(Bridge& bridge, bool inFlight) {
    bridge.isContinuationPassInFlight_ = inFlight;
  }
  // One continuation attempt of the running session, as the growth watcher makes it.
  static asio::awaitable<PartialGrowthRefreshOutcome> attemptContinuation(Bridge& bridge, bool forceScan) {
    return Bridge::attemptContinuationIfGrown(bridge.anchor_, bridge.activeGeneration_, *bridge.activeSessionID_,
                                              *bridge.activeRootDir_, *bridge.ffmpegURL_, forceScan);
  }
  static const std::optional<std::string>& activeSessionID(const Bridge& bridge) { return bridge.activeSessionID_; }
  static const std::optional<platform::Url>& activeRootDir(const Bridge& bridge) { return bridge.activeRootDir_; }
  static const std::optional<platform::Url>& activePlaylistURL(const Bridge& bridge) {
    return bridge.activePlaylistURL_;
  }
  static const std::optional<platform::Url>& activeSourceURL(const Bridge& bridge) { return bridge.activeSourceURL_; }
  static bool hasActiveProcess(const Bridge& bridge) { return bridge.activeProcess_ != nullptr; }
  static bool hasBridgeTask(const Bridge& bridge) { return bridge.bridgeTask_.isValid(); }
  static const std::string& containerLabel(const Bridge& bridge) { return bridge.activeContainerLabel_; }
  static int64_t logicalSize(const Bridge& bridge) { return bridge.activeLastLogicalSize_; }
  static int64_t allocatedSize(const Bridge& bridge) { return bridge.activeLastAllocatedSize_; }
  static std::optional<double> downloadedFraction(const Bridge& bridge) { return bridge.activeLastDownloadedFraction_; }
  static LocalHLSStreamServer& server(Bridge& bridge) { return *bridge.server_; }
  // Holds the server's queue until the future is ready.
  static void blockServerQueue(Bridge& bridge, std::shared_future<void> opened) {
    bridge.serverQueue_->async([opened] { opened.wait(); });
  }
  // Runs on the server's own queue and waits, so that every server call queued before it is done.
  static void drainServerQueue(Bridge& bridge) {
    bridge.serverQueue_->sync([] {});
  }

  static asio::awaitable<void> cleanupFailedAttempt(Bridge& bridge, std::string sessionID, platform::Url rootDir) {
    return bridge.cleanupFailedAttempt(std::move(sessionID), std::move(rootDir));
  }
  static void startBackgroundSubtitleExtraction(Bridge& bridge, const platform::Uuid& generation,
                                                const platform::Url& sourceURL, const platform::Url& rootDir,
                                                const platform::Url& ffmpegURL, const platform::Url& ffprobeURL) {
    bridge.startBackgroundSubtitleExtraction(generation, sourceURL, rootDir, ffmpegURL, ffprobeURL);
  }
  static std::vector<SubtitleTrack> extractTextSubtitles(const platform::Url& sourceURL, const platform::Url& tempDir,
                                                         const platform::Url& ffmpegURL,
                                                         const platform::Url& ffprobeURL) {
    return Bridge::extractTextSubtitles(sourceURL, tempDir, ffmpegURL, ffprobeURL, Bridge::SubtitleLimits{});
  }
  static void sweepStaleTempDirectories(platform::Date now, double maxAgeSeconds) {
    Bridge::sweepStaleTempDirectories(now, maxAgeSeconds);
  }
  static std::optional<Bridge::FileSizes> statSizes(const platform::Url& url) { return Bridge::statSizes(url); }
  static std::string makeSessionID() { return Bridge::makeSessionID(); }
  static platform::Url sessionDirectory(const std::string& sessionID) { return Bridge::sessionDirectory(sessionID); }
};

}  // namespace strevio
