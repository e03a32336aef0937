// The first stage of a bridge session: the probe, the profile ladder and the first pass, up to its end.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "StrevioCore/Services/BridgeDiskSpace.h"
#include "StrevioCore/Services/ManagedFFmpegProcess.h"
#include "StrevioCore/Services/PartialMediaStreamBridge.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace strevio {

namespace {

// Any attempt after the first gets the fault-tolerant wording, whatever its profile: a stream-copy
// profile at index 1 still reads as a switch. Only index 0 is worded by profile.
std::string attemptStageText(std::size_t attemptIndex, BridgeEncodingProfile profile) {
  std::string opening;
  if (attemptIndex > 0) {
    opening = tarn::tarnText("Switching to fault-tolerant profile (", "Hata toleransl\u0131 profile ge\u00e7iliyor (");
  } else if (profile == BridgeEncodingProfile::copyH264MPEGTS || profile == BridgeEncodingProfile::copyHEVCFMP4) {
    opening = tarn::tarnText("Preparing zero-reencode live stream segments (",
                             "Kay\u0131ps\u0131z canl\u0131 ak\u0131\u015f segmentleri haz\u0131rlan\u0131yor (");
  } else {
    opening = tarn::tarnText("Starting hardware live bridge (",
                             "Donan\u0131msal canl\u0131 ak\u0131\u015f k\u00f6pr\u00fcs\u00fc ba\u015flat\u0131l\u0131yor (");
  }
  // Each opening above ends with an open parenthesis, which is closed here after the badge, so a
  // new wording must end the same way.
  return opening + std::string(profile.displayBadge()) + ")\u2026";
}

// Both answers must agree: a process marked as terminated counts as ended here, even if isRunning
// still says yes.
bool passIsRunning(const ManagedFFmpegProcess& process) { return !process.isTerminated() && process.isRunning(); }

// A source written to this recently when its first pass ends may still be being written.
constexpr double kRecentlyWrittenSeconds = 3.0;

// The error_code overload reports instead of throwing, so this can run inside catch blocks and on
// the worker pool. A missing path is no error and ends the first round. A tree that fails twice,
// for instance because a file appeared while it was being emptied, is left where it is.
void removeTreeQuietly(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (!error) return;
  }
}

}  // namespace

// Returns normally both when the time is up and when the wait is cancelled, so a caller must check
// for cancellation itself before it goes on.
asio::awaitable<void> PartialMediaStreamBridge::pause(double seconds) {
  // Written as a negation so that NaN returns at once too; a test for seconds <= 0 would let it
  // through to the duration cast.
  if (!(seconds > 0)) co_return;
  // The cap of 86400 seconds, one day, also keeps a huge or infinite value from overflowing the
  // integer ticks of the steady clock. A pause of 0.5 passes through unchanged.
  asio::steady_timer timer(co_await asio::this_coro::executor,
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(std::min(seconds, 86400.0))));
  try {
    co_await timer.async_wait(asio::use_awaitable);
  } catch (const asio::system_error&) {
    // Cancelled: the caller's next check notices.
  }
}

// Gives the bridge only while this run still owns it: not cancelled, anchor alive, bridge attached
// and generation unchanged. The result is a raw pointer and the anchor's lock ends on return, so
// it holds only until the next suspension or callback. After either one, ask again before touching
// the bridge.
PartialMediaStreamBridge* PartialMediaStreamBridge::currentBridge(const std::weak_ptr<Anchor>& anchor,
                                                                  const platform::Uuid& generation,
                                                                  const asio::cancellation_state& cancellation) {
  if (platform::MainTask::isCancelled(cancellation)) return nullptr;
  const auto bridgeAnchor = anchor.lock();
  if (!bridgeAnchor || !bridgeAnchor->bridge || !bridgeAnchor->bridge->isCurrent(generation)) return nullptr;
  return bridgeAnchor->bridge;
}

// The blocking sync call happens on a worker, so the caller's thread stays free while the server
// queue is busy. The weak references are locked only once the work starts, and a server gone by
// then becomes an exception, which the pipeline treats as a failed registration.
asio::awaitable<platform::Url> PartialMediaStreamBridge::registerOnServer(
    std::weak_ptr<platform::DedicatedSerialQueue> queue, std::weak_ptr<LocalHLSStreamServer> server,
    std::string sessionID, platform::Url rootDir, bool usesFMP4) {
  auto work = [queue = std::move(queue), server = std::move(server), sessionID, rootDir, usesFMP4] {
    const auto liveQueue = queue.lock();
    const auto liveServer = server.lock();
    if (!liveQueue || !liveServer) {
      throw std::runtime_error("The live stream server has stopped");
    }
    std::optional<platform::Url> url;
    // The block writes to a local by reference and the result is dereferenced straight afterwards,
    // so this has to be a synchronous call; an asynchronous one would leave the optional empty and
    // the reference dangling.
    liveQueue->sync([&] { url = liveServer->registerSession(sessionID, rootDir, usesFMP4); });
    return *url;
  };
  co_return co_await platform::runOnWorker(std::move(work));
}

asio::awaitable<void> PartialMediaStreamBridge::updateOnServer(std::weak_ptr<platform::DedicatedSerialQueue> queue,
                                                               std::weak_ptr<LocalHLSStreamServer> server,
                                                               std::string sessionID, int64_t passCount,
                                                               bool isFinished) {
  auto work = [queue = std::move(queue), server = std::move(server), sessionID, passCount, isFinished] {
    const auto liveQueue = queue.lock();
    const auto liveServer = server.lock();
    // Unlike a registration, an update for a server that has gone is dropped without an error,
    // since no playlist is left to change.
    if (!liveQueue || !liveServer) return;
    liveQueue->sync([&] { liveServer->updateSession(sessionID, passCount, isFinished); });
  };
  co_await platform::runOnWorker(std::move(work));
}

// Builds a throwaway session state over the directory and runs it through the server's own
// playlist code, so the counts follow the same rules as the playlist players are given. Nothing is
// registered, and isFinished decides whether held-back segments are included.
LocalHLSJoinedPlaylist PartialMediaStreamBridge::inspectSession(const platform::Url& rootDir, bool usesFMP4,
                                                                int64_t passCount, bool isFinished) {
  const LocalHLSSessionState inspection("inspect", rootDir, usesFMP4, passCount, isFinished);
  return LocalHLSStreamServer::synthesizePlaylist(inspection);
}

// Reads the active profile and pass count, so both must already describe the session in rootDir.
// With isFinished true the held-back last segments are counted as well, which a final status
// needs.
void PartialMediaStreamBridge::recountSegments(const platform::Url& rootDir, bool isFinished) {
  const LocalHLSJoinedPlaylist joined =
      inspectSession(rootDir, activeProfile_.usesFMP4(), activePassCount_, isFinished);
  activeReadySegments_ = joined.segmentCount;
  activeBufferedDuration_ = joined.totalDurationSeconds;
}

// The state is published before the callback runs, so a callback that looks at the bridge sees the
// new state. The callback may end the session, so callers fetch the bridge again before using it
// further.
void PartialMediaStreamBridge::announce(bool isActivelyFeeding, bool isWatchingForGrowth, bool completed) {
  const PartialBridgeLiveStatus status = makeLiveStatus(activeSessionID_.value_or(std::string()),
                                                        activePlaylistURL_.value_or(platform::Url::fileURL("/")),
                                                        isActivelyFeeding, isWatchingForGrowth);
  publish(completed ? PartialBridgeState::completed(status) : PartialBridgeState::streaming(status));
  // A copy: the callback may replace itself or stop the session.
  if (const StatusUpdatedCallback callback = onStatusUpdated) callback(status);
}

bool PartialMediaStreamBridge::hasRoomForPass(const platform::Url& rootDir) const {
  // A freeSpace function in the options replaces the real disk query. The limit itself still
  // passes: with a minimum of 100 bytes, 100 free is enough and 99 is not.
  const std::optional<uint64_t> available =
      options_.freeSpace ? options_.freeSpace(rootDir.path()) : BridgeDiskSpace::availableBytes(rootDir.path());
  // A file system that cannot say is given the benefit of the doubt; its writes will tell.
  return !available || *available >= options_.minimumFreeBytes;
}

// Has to be the last use of the bridge in a run, because the callback may destroy it; the callers
// in the pipeline and the resume loop return right afterwards.
void PartialMediaStreamBridge::publishFailure(const PartialMediaDiagnostic& diagnostic) {
  publish(PartialBridgeState::failed(diagnostic));
  // Logged before the callback, which may destroy the bridge.
  log(tarn::TarnLogLevel::error, "PartialMediaStreamBridge failed (" + std::string(diagnostic.code.rawValue()) +
                                     "): " + diagnostic.technicalDetails);
  if (const FailedCallback callback = onFailed) callback(diagnostic);
}

// g++ 12 inlines asio's recycling frame allocator into this coroutine and then reports its matching
// delete as mismatched (a false positive; the frame is allocated and freed by the same pair).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<void> PartialMediaStreamBridge::runInitialBridgePipeline(
    std::weak_ptr<Anchor> anchor, platform::Uuid generation, platform::Url sourceURL, PartialMediaBridgeReason reason,
    bool isPartialOrGrowing, std::optional<PartialMediaPreflightReport> preflight, platform::Url ffmpegURL,
    std::optional<platform::Url> ffprobeURL) {
  // The statuses take the reason from the bridge's active fields, which start set to the same value.
  (void)reason;
  // A stop is noticed at the checks, which clean up what they must; a throwing await would skip that.
  co_await asio::this_coro::throw_if_cancelled(false);
  // The pointer is fetched again after each suspension that is followed by a use of it, because a
  // stop, a restart or the bridge's destruction can happen while the coroutine sleeps.
  PartialMediaStreamBridge* bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
  if (!bridge) co_return;
  // Weak, so that a suspended pipeline never keeps the server alive; a registration in flight is still
  // undone while the server lives.
  const std::weak_ptr<platform::DedicatedSerialQueue> serverQueue = bridge->serverQueue_;
  const std::weak_ptr<LocalHLSStreamServer> server = bridge->server_;
  // Copied into the coroutine frame, so the time limits and poll intervals stay readable after a
  // callback or a suspension, when the bridge pointer may no longer be valid.
  const Options options = bridge->options_;
  const bool isFileSource = sourceURL.isFileURL();
  const double firstSegmentLimit =
      isFileSource ? options.firstSegmentLimitFileSeconds : options.firstSegmentLimitRemoteSeconds;

  std::optional<BridgeMediaProbe> probe;
  // Without ffprobe the probe stays empty: the profiles are then chosen without stream details,
  // the ready callback receives no probe, and no subtitle extraction is started.
  if (ffprobeURL) {
    probe = co_await probeStreams(*ffprobeURL, sourceURL);
    bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    if (!bridge) co_return;
  }

  // The order of this list is the order of the attempts. Each attempt either ends the run or
  // leaves its error in lastFailureText and moves on, so the final diagnostic is drawn from the
  // last failure.
  const std::vector<BridgeEncodingProfile> profiles = chooseProfiles(sourceURL, probe, preflight);
  std::string lastFailureText;

  for (std::size_t index = 0; index < profiles.size(); ++index) {
    const BridgeEncodingProfile profile = profiles[index];
    bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    if (!bridge) co_return;
    bridge->publish(PartialBridgeState::preparing(sourceURL.lastPathComponent(), attemptStageText(index, profile),
                                                  index == 0 ? 0.45 : 0.65, isPartialOrGrowing));

    // A new ID, and with it a new directory, for each attempt keeps segments of a failed profile
    // out of the next one's playlist.
    const std::string sessionID = makeSessionID();
    std::optional<platform::Url> rootDir;
    std::optional<platform::Url> passDir;
    try {
      // Assigned before anything that can fail while creating directories, so the handler can tell
      // whether there is a tree to remove.
      rootDir = sessionDirectory(sessionID);
      passDir = passDirectory(*rootDir, 0);
      platform::FileIO::createDirectories(passDir->path());
    } catch (const std::exception& error) {
      lastFailureText = error.what();
      if (BridgeDiskSpace::reportsNoSpace({lastFailureText})) {
        // A full disk is no fault of the source: no other profile would fare better.
        if (rootDir) removeTreeQuietly(rootDir->path());
        bridge->publishFailure(PartialMediaPreflightEngine::noSpaceDiagnostic(
            platform::PerUserTemporaryRoot::location(kTemporaryRootName), lastFailureText));
        co_return;
      }
      continue;
    }
    // Asked once the directory exists, since the query is made for its path, and before the
    // registration, so that only the directory has to be undone.
    if (!bridge->hasRoomForPass(*rootDir)) {
      removeTreeQuietly(rootDir->path());
      bridge->publishFailure(PartialMediaPreflightEngine::noSpaceDiagnostic(
          platform::PerUserTemporaryRoot::location(kTemporaryRootName), std::string()));
      co_return;
    }

    std::optional<platform::Url> playlistURL;
    std::string registrationError;
    try {
      playlistURL = co_await registerOnServer(serverQueue, server, sessionID, *rootDir, profile.usesFMP4());
    } catch (const std::exception& error) {
      // The text is carried out of the handler because C++ forbids co_await inside a catch block,
      // and the check below has to await the cancellation state. An empty message gets a
      // substitute so that the failure still has a text.
      registrationError = error.what();
      if (registrationError.empty()) registrationError = "Could not register the live stream session";
    }
    bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    if (!bridge) {
      // Stopped while the registration was in flight: nothing of this attempt may stay behind.
      if (const auto liveQueue = serverQueue.lock()) {
        // The active fields do not name this session yet, so whoever stopped the bridge could not
        // have found it there; the registration is undone here instead. Queued without waiting, as
        // this run has nothing left to do.
        liveQueue->async([server, sessionID] {
          if (const auto liveServer = server.lock()) liveServer->unregisterSession(sessionID);
        });
      }
      // The path is copied into the task because rootDir ends with this coroutine, which returns
      // before the removal may have run.
      asio::post(platform::WorkerPool::shared(), [path = rootDir->path()] { removeTreeQuietly(path); });
      co_return;
    }
    if (!playlistURL) {
      removeTreeQuietly(rootDir->path());
      lastFailureText = registrationError;
      continue;
    }

    // From here on the bridge's active fields describe this attempt. They are set together with no
    // suspension in between, so other code on the same thread does not see a mix of two attempts.
    bridge->activeSessionID_ = sessionID;
    bridge->activeRootDir_ = *rootDir;
    bridge->activeSessionLock_ = BridgeSessionLock::acquire(rootDir->path());
    bridge->activePlaylistURL_ = *playlistURL;
    bridge->activeProfile_ = profile;
    // A count, not an index: pass directory 0 makes one pass.
    bridge->activePassCount_ = 1;

    const std::vector<std::string> arguments = buildFFmpegArguments(sourceURL, profile, *passDir, std::nullopt);
    auto process = std::make_shared<ManagedFFmpegProcess>(ffmpegURL, arguments);
    // Stored before the start so that the bridge can reach the process from its first moment. The
    // local shared pointer keeps it alive for this coroutine even if the bridge drops its own.
    bridge->activeProcess_ = process;
    // The failure is noted in a flag because the cleanup below is awaited, which a catch block
    // does not allow.
    bool launched = true;
    try {
      process->start();
    } catch (const std::exception& error) {
      lastFailureText = error.what();
      launched = false;
    }
    if (!launched) {
      bridge->activeProcess_.reset();
      co_await bridge->cleanupFailedAttempt(sessionID, *rootDir);
      continue;
    }

    // Taken after the launch, so the first-segment limit does not include the time spent on
    // probing and registration.
    const auto startedAt = std::chrono::steady_clock::now();
    // A file that grows while its pass reads it is being written (a recording, a download without a
    // telltale name): its growth is followed like a download's.
    const std::optional<FileSizes> sizesAtStart = isFileSource ? statSizes(sourceURL) : std::nullopt;
    bool ready = false;
    bool timedOut = false;
    bool outOfRoom = false;
    int64_t count = 0;
    int64_t mostSegments = 0;
    // Two counts are kept apart: the bridge's fields get what an open playlist shows, while count
    // includes held-back segments and decides readiness. The comparison must come before the
    // maximum is raised: polls of 3, 5 and 4 leave the maximum at 5, and 4 < 5 then reports a full
    // disk.
    const auto inspect = [&](PartialMediaStreamBridge& current) {
      const LocalHLSJoinedPlaylist joined = inspectSession(*rootDir, profile.usesFMP4(), 1);
      // Held-back segments count for readiness: the pass wrote them, and a closed playlist shows them.
      count = inspectSession(*rootDir, profile.usesFMP4(), 1, /*isFinished=*/true).segmentCount;
      // Ready segments never go away by themselves; fewer means files were cut short, as on a full disk.
      if (count < mostSegments) outOfRoom = true;
      mostSegments = std::max(mostSegments, count);
      current.activeReadySegments_ = joined.segmentCount;
      current.activeBufferedDuration_ = joined.totalDurationSeconds;
      current.activeSkippedCorrupt_ = process->corruptPacketCount();
    };

    // Each round inspects the directory, checks the disk, reports, and only then asks whether the
    // pass still runs, so a pass that has just ended still has its segments reported. Segments
    // written after the round's inspection are caught by another inspection behind the loop.
    while (true) {
      bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
      if (!bridge) break;
      inspect(*bridge);
      if (outOfRoom || !bridge->hasRoomForPass(*rootDir)) {
        outOfRoom = true;
        process->terminate();
        break;
      }
      // The first round with a segment calls onReadyToPlay and later rounds call onStatusUpdated,
      // so the player is handed the playlist once.
      if (ready || count >= 1) {
        const PartialBridgeLiveStatus status =
            bridge->makeLiveStatus(sessionID, *playlistURL, passIsRunning(*process), false);
        bridge->publish(PartialBridgeState::streaming(status));
        if (ready) {
          // Nothing after this call uses the bridge until the top of the loop fetches it again;
          // the rest of the round works on the local process and the copied options.
          if (const StatusUpdatedCallback callback = bridge->onStatusUpdated) callback(status);
        } else {
          if (const ReadyToPlayCallback callback = bridge->onReadyToPlay) callback(*playlistURL, status, probe);
          // The callback may have stopped or restarted the session.
          bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
          if (!bridge) break;
          const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
          bridge->log(tarn::TarnLogLevel::info,
                      fmt::format("PartialMediaStreamBridge ready in {:.2f}s ({}, partial={})", seconds,
                                  profile.displayBadge(), isPartialOrGrowing ? "true" : "false"));
          if (isFileSource && ffprobeURL) {
            bridge->startBackgroundSubtitleExtraction(generation, sourceURL, *rootDir, ffmpegURL, *ffprobeURL);
          }
          ready = true;
        }
      }
      if (!passIsRunning(*process)) break;
      // The time limit applies only until the first segment. Once playback can start, a pass may
      // run as long as the source needs, and only the poll interval changes.
      if (!ready) {
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
        if (waited > firstSegmentLimit) {
          process->terminate();
          timedOut = true;
          break;
        }
        co_await pause(options.firstPassPollSeconds);
      } else {
        co_await pause(options.streamingPollSeconds);
      }
    }

    bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    // The loop can be left with a null bridge while ffmpeg still runs, so the process is stopped
    // through the local pointer.
    if (!bridge) {
      process->terminate();
      co_return;
    }
    inspect(*bridge);
    // A bounded wait for the process to go, so that its last error lines can arrive before they
    // are searched below.
    if (outOfRoom) process->waitForExit(2);
    // Any one sign is enough: the segment count or the free space during the pass, ffmpeg's own
    // message, or empty files left in the pass directory.
    if (outOfRoom || BridgeDiskSpace::reportsNoSpace(process->stderrLines()) ||
        BridgeDiskSpace::passLeftEmptyFiles(*passDir)) {
      // The disk filled up under the pass: no other profile would fare better, and the source is fine.
      process->terminate();
      bridge->activeProcess_.reset();
      std::string details;
      for (const std::string& line : process->stderrLines()) {
        // The last matching line wins; with no match the details stay empty and the diagnostic is
        // still published.
        if (BridgeDiskSpace::reportsNoSpace({line})) details = line;
      }
      const PartialMediaDiagnostic diagnostic = PartialMediaPreflightEngine::noSpaceDiagnostic(
          platform::PerUserTemporaryRoot::location(kTemporaryRootName), details);
      // Only an attempt that never became ready is cleaned up here. A playlist already handed to
      // the player keeps its session and the segments written so far.
      if (!ready) co_await bridge->cleanupFailedAttempt(sessionID, *rootDir);
      bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
      if (!bridge) co_return;
      bridge->publishFailure(diagnostic);
      co_return;
    }
    std::string attemptFailureText;
    {
      const std::vector<std::string> lines = process->stderrLines();
      for (std::size_t line = 0; line < lines.size(); ++line) {
        if (line > 0) attemptFailureText.push_back('\n');
        attemptFailureText += lines[line];
      }
    }
    // The timeout text stands in only when ffmpeg printed nothing, so a real error message is not
    // hidden.
    if (attemptFailureText.empty() && timedOut) attemptFailureText = "Startup timeout waiting for first media segment";

    if (!ready) {
      if (count >= 1) {
        // The pass wrote its only segments as it ended, after the last poll.
        const PartialBridgeLiveStatus status = bridge->makeLiveStatus(sessionID, *playlistURL, false, false);
        bridge->publish(PartialBridgeState::streaming(status));
        if (const ReadyToPlayCallback callback = bridge->onReadyToPlay) callback(*playlistURL, status, probe);
        bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
        if (!bridge) co_return;
        ready = true;
      } else {
        process->terminate();
        bridge->activeProcess_.reset();
        lastFailureText = attemptFailureText;
        co_await bridge->cleanupFailedAttempt(sessionID, *rootDir);
        // A server that cannot be reached or stalls is no codec problem: other profiles would only wait
        // as long again.
        if (!isFileSource && timedOut && !PartialMediaPreflightEngine::isNetworkFailure(lastFailureText)) {
          // The added line becomes part of the text that the next test reads, and of the text the
          // final diagnostic is classified from when the loop ends here.
          lastFailureText += "\nStartup timeout waiting for first media segment";
        }
        if (!isFileSource && PartialMediaPreflightEngine::isNetworkFailure(lastFailureText)) break;
        continue;
      }
    }

    // Ready, and the first pass has ended: no other profile is tried, whatever its exit status.
    const ManagedFFmpegProcess::RunState firstPass = process->runState();
    const std::optional<int32_t> exitCode = firstPass.exitCode;
    bridge->activeProcess_.reset();
    bool grewMeanwhile = false;
    if (isFileSource && !isPartialOrGrowing && sizesAtStart) {
      // Only a larger size counts as growth. A source that can no longer be measured gives false,
      // so it is not followed.
      const auto grown = [&] {
        const std::optional<FileSizes> sizesNow = statSizes(sourceURL);
        return sizesNow && sizesNow->logical > sizesAtStart->logical;
      };
      grewMeanwhile = grown();
      const platform::FileStatus status = platform::FileIO::status(sourceURL.path());
      const double sinceWritten = platform::Date::now().timeIntervalSince1970() - status.modificationTime;
      // With the 3-second limit, a file last written 1.2 seconds ago gets a settling pause and a
      // second size check, while one written 10 seconds ago is taken as finished. A modification
      // time slightly in the future gives a negative age and is checked again too.
      if (!grewMeanwhile && status.exists && sinceWritten < kRecentlyWrittenSeconds) {
        co_await pause(options.growthSettleSeconds);
        bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
        if (!bridge) co_return;
        grewMeanwhile = grown();
      }
    }
    if (grewMeanwhile) {
      bridge->activeIsPartialOrGrowing_ = true;
      bridge->log(tarn::TarnLogLevel::info,
                  "Live bridge source grew during its first pass; following it: " + sourceURL.lastPathComponent());
    }
    // A missing exit code does not count as a boundary by itself; a nonzero one does, even for a
    // complete source.
    bridge->activeHitBoundary_ = isPartialOrGrowing || grewMeanwhile || (exitCode && *exitCode != 0);
    // Growth can be followed only in a file. A partial remote source therefore hits the boundary
    // but is not watched: it is resumed if the pass failed and completed otherwise.
    const bool followsGrowth = (isPartialOrGrowing && isFileSource) || grewMeanwhile;
    // When growth is followed, a failed pass is not resumed here, because the growth watcher takes
    // over the session.
    if (!followsGrowth && firstPass.endedInFailure()) {
      // ffmpeg died before the source's end: a silent short film would look complete, so the stream is
      // resumed from where it really stopped, or reported failed.
      co_await resumeInterruptedStream(anchor, generation, sessionID, *rootDir, ffmpegURL, sourceURL, firstPass);
      co_return;
    }
    // Recounted as finished so that the completed status includes the segments held back while the
    // playlist was open.
    if (!followsGrowth) bridge->recountSegments(*rootDir, /*isFinished=*/true);
    // The server is updated before the status goes out, so a player that reacts to completion
    // finds the playlist already closed.
    co_await updateOnServer(serverQueue, server, sessionID, 1, !followsGrowth);
    bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    if (!bridge) co_return;
    if (followsGrowth) {
      bridge->announce(false, true);
      bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
      if (!bridge) co_return;
      // Started after the announcement, and only if the callback left the session in place;
      // otherwise a watcher would run for a session that has been stopped.
      bridge->startGrowthWatcher(generation, sessionID, *rootDir, ffmpegURL);
    } else {
      bridge->announce(false, false, /*completed=*/true);
    }
    co_return;
  }

  bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
  if (!bridge) co_return;
  bridge->publishFailure(PartialMediaPreflightEngine::classifyFFmpegFailure(lastFailureText, sourceURL, preflight));
}

// Runs continuation passes one after another until one reads to the end, a limit is reached, or a
// pass cannot run. It suspends and calls back like the pipeline, so the bridge is fetched again
// after each wait.
asio::awaitable<void> PartialMediaStreamBridge::resumeInterruptedStream(
    std::weak_ptr<Anchor> anchor, platform::Uuid generation, std::string sessionID, platform::Url rootDir,
    platform::Url ffmpegURL, platform::Url sourceURL, ManagedFFmpegProcess::RunState firstPass) {
  co_await asio::this_coro::throw_if_cancelled(false);
  PartialMediaStreamBridge* bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
  if (!bridge) co_return;
  const auto endingText = [](const ManagedFFmpegProcess::RunState& state) {
    // For a process ended by a signal, exitCode holds the signal number, so the same field gets a
    // different wording. An unknown exit status is shown as -1.
    if (state.endedBySignal) return "signal " + std::to_string(state.exitCode.value_or(0));
    return "exit status " + std::to_string(state.exitCode.value_or(-1));
  };
  // At least 1 for both limits, so a configured zero or negative value still allows one resume.
  const int withoutProgressLimit = std::max(1, bridge->options_.resumeAttemptsWithoutProgress);
  const int inAllLimit = std::max(1, bridge->options_.resumeAttemptsInAll);
  ManagedFFmpegProcess::RunState last = std::move(firstPass);
  int withoutProgress = 0;
  int inAll = 0;
  while (true) {
    bridge->log(tarn::TarnLogLevel::warn, fmt::format("Live bridge pass ended early ({}) after {:.2f}s; resuming",
                                                      endingText(last), bridge->activeBufferedDuration_));
    // The duration before the pass, kept to judge progress afterwards and to say in the diagnostic
    // where the stream stopped if the pass cannot run.
    const double before = bridge->activeBufferedDuration_;
    // Raised before the wait and lowered on each path where the bridge is still current. If the
    // bridge has gone or belongs to a newer run, the flag is left alone, as it is no longer this
    // run's to change.
    bridge->isContinuationPassInFlight_ = true;
    const ContinuationPass pass =
        co_await runContinuationPass(anchor, generation, sessionID, rootDir, ffmpegURL, sourceURL, false);
    bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    if (!bridge || pass.ending == ContinuationPass::Ending::cancelled) {
      if (pass.ending == ContinuationPass::Ending::cancelled && bridge) bridge->isContinuationPassInFlight_ = false;
      co_return;
    }
    bridge->isContinuationPassInFlight_ = false;
    if (pass.ending == ContinuationPass::Ending::diskFull) {
      bridge->publishFailure(PartialMediaPreflightEngine::noSpaceDiagnostic(
          platform::PerUserTemporaryRoot::location(kTemporaryRootName), pass.error));
      co_return;
    }
    if (pass.ending != ContinuationPass::Ending::ran) {
      // The pass did not run, so the message combines the earlier duration and the previous pass's
      // ending with the reason this one could not start.
      bridge->publishFailure(PartialMediaPreflightEngine::interruptedStreamDiagnostic(
          sourceURL, before, endingText(last), pass.error));
      co_return;
    }
    if (!pass.runState.endedInFailure()) {
      // The resumed pass read to the source's end.
      bridge->recountSegments(rootDir, /*isFinished=*/true);
      const std::weak_ptr<platform::DedicatedSerialQueue> serverQueue = bridge->serverQueue_;
      const std::weak_ptr<LocalHLSStreamServer> server = bridge->server_;
      // Passes the bridge's current count instead of the 1 used after the first pass, so the
      // closed playlist covers the continuation passes too.
      co_await updateOnServer(serverQueue, server, sessionID, bridge->activePassCount_, true);
      bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
      if (!bridge) co_return;
      bridge->announce(false, false, /*completed=*/true);
      co_return;
    }
    last = pass.runState;
    // The small margin keeps rounding from counting as progress. With a limit of 2, going from 40
    // to 46 seconds resets the counter to 0; two further passes that stay at 46 raise it to 1 and
    // then 2, which ends the loop.
    withoutProgress = bridge->activeBufferedDuration_ > before + 1e-6 ? 0 : withoutProgress + 1;
    ++inAll;
    // The second limit also stops a source that gains a little on each pass and would otherwise be
    // resumed for as long as it kept failing.
    if (withoutProgress >= withoutProgressLimit || inAll >= inAllLimit) {
      std::string tail;
      for (const std::string& line : last.stderrLines) {
        if (!tail.empty()) tail.push_back('\n');
        tail += line;
      }
      bridge->publishFailure(PartialMediaPreflightEngine::interruptedStreamDiagnostic(
          sourceURL, bridge->activeBufferedDuration_, endingText(last), tail));
      co_return;
    }
  }
}

#pragma GCC diagnostic pop

}  // namespace strevio
