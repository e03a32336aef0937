// Growth following: continuation passes for a download that is still arriving, and the follow of its
// rename to the final name, which completes the stream.
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "StrevioCore/Models/StrevioTimeFormatter.h"
#include "StrevioCore/Services/BridgeDiskSpace.h"
#include "StrevioCore/Services/BridgeJoinPoint.h"
#include "StrevioCore/Services/ManagedFFmpegProcess.h"
#include "StrevioCore/Services/PartialMediaStreamBridge.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Utilities/TarnByteFormatter.h"

namespace strevio {

namespace {

// Either size must grow by at least this much (256 KiB) before a watcher check starts a pass. A
// smaller gain is not written to the recorded sizes, so it still counts next time: 200,000 bytes
// at one check and 100,000 more at the next make 300,000, which passes.
constexpr int64_t kGrowthThresholdBytes = 262144;
// Below this logical size no sparse fraction is worked out.
constexpr int64_t kSmallestSizeWithFraction = 262144;
// A file counts as sparse when less than 96 percent of its logical size is allocated, which leaves
// room for small differences between the two sizes.
constexpr double kSparseRatio = 0.96;
// A seek at or below this is dropped, and the pass reads the source from its start.
constexpr double kSeekFloorSeconds = 0.25;

using Kind = PartialGrowthRefreshOutcome::Kind;

bool passIsRunning(const ManagedFFmpegProcess& process) { return !process.isTerminated() && process.isRunning(); }

// Filesystem errors land in the error code and are dropped, so a failed cleanup cannot replace the
// result the caller is about to return.
void removeFolderQuietly(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

// The segments of one pass folder; none when its playlist cannot be read.
std::size_t passSegmentCount(const platform::Url& passDir, int64_t passIndex) {
  // A missing playlist is normal while ffmpeg has not written one yet, so it reads as zero
  // segments and the polling loop simply looks again.
  std::string text;
  try {
    text = platform::FileIO::readFile(passDir.appendingPathComponent("stream.m3u8").path());
  } catch (const std::exception&) {
    return 0;
  }
  return LocalHLSStreamServer::parsePassPlaylist(text, passIndex, passDir).segments.size();
}

}  // namespace

PartialGrowthRefreshOutcome PartialMediaStreamBridge::makeOutcome(Kind kind, std::string headline,
                                                                  std::optional<std::string> detail,
                                                                  double addedSeconds, int64_t allocatedBytes) const {
  PartialGrowthRefreshOutcome outcome;
  outcome.kind = kind;
  outcome.headline = std::move(headline);
  outcome.detail = std::move(detail);
  outcome.addedDurationSeconds = addedSeconds;
  outcome.currentAllocatedBytes = allocatedBytes;
  outcome.checkedAt = clock().now();
  return outcome;
}

// The manual counterpart of the watcher's check. It refuses without a complete session, answers
// "unchanged" while a pass is already at work, and otherwise runs the same continuation step with
// the growth threshold switched off.
asio::awaitable<PartialGrowthRefreshOutcome> PartialMediaStreamBridge::checkForNewDownloadedDataNow() {
  // A session that has failed (its disk is full) is not extended any more.
  const bool hasFailed = std::holds_alternative<PartialBridgeState::Failed>(state().value());
  // The optionals are tested here because the call at the end dereferences them without asking
  // again.
  if (hasFailed || !activeSessionID_ || !activeRootDir_ || !activeSourceURL_ || !activeSourceURL_->isFileURL() ||
      !ffmpegURL_) {
    co_return makeOutcome(Kind::unavailable,
                          tarn::tarnText("No active partial file session to refresh",
                                         "Yenilenecek aktif yar\u0131m dosya oturumu yok"),
                          std::nullopt, 0, 0);
  }
  // The flag covers a growth pass from end to end, including the measuring before its ffmpeg
  // exists; the process test covers an ffmpeg that runs while the flag is down. Without both, two
  // passes could use the same pass index.
  if (isContinuationPassInFlight_ || (activeProcess_ && passIsRunning(*activeProcess_))) {
    co_return makeOutcome(Kind::unchanged,
                          tarn::tarnText("Live bridge is already reading incoming media data\u2026",
                                         "Canl\u0131 k\u00f6pr\u00fc \u015fu an gelen yeni veriyi okuyor\u2026"),
                          std::nullopt, 0, activeLastAllocatedSize_);
  }
  // The coroutine gets the anchor and copies of the session's values, and no member is touched
  // after the await, so the bridge may go away in the meantime.
  co_return co_await attemptContinuationIfGrown(anchor_, activeGeneration_, *activeSessionID_, *activeRootDir_,
                                                *ffmpegURL_, /*forceScan=*/true);
}

void PartialMediaStreamBridge::startGrowthWatcher(const platform::Uuid& generation, const std::string& sessionID,
                                                  const platform::Url& rootDir, const platform::Url& ffmpegURL) {
  // The previous watcher is cancelled before its handle is replaced, so two of them do not follow
  // the same bridge.
  growthWatchTask_.cancel();
  growthWatchTask_ = platform::MainTask::spawn(
      runGrowthWatcher(anchor_, generation, sessionID, rootDir, ffmpegURL, options_.growthWatchIntervalSeconds));
}

// Waits one interval, tries a continuation, and repeats until the session is gone, completed or
// failed. It holds the anchor weakly and looks the bridge up again after each wait, since a stop
// or a new session can happen while it is suspended.
asio::awaitable<void> PartialMediaStreamBridge::runGrowthWatcher(std::weak_ptr<Anchor> anchor,
                                                                 platform::Uuid generation, std::string sessionID,
                                                                 platform::Url rootDir, platform::Url ffmpegURL,
                                                                 double intervalSeconds) {
  // Cancellation is not to arrive as an exception from the next co_await. It is read from the
  // cancellation state instead and handed to currentBridge, so the loop ends with a plain return.
  co_await asio::this_coro::throw_if_cancelled(false);
  while (true) {
    if (!currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state)) co_return;
    co_await pause(intervalSeconds);
    PartialMediaStreamBridge* bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    if (!bridge) co_return;
    // A pass begun by a manual check is still at work; this turn is skipped and the growth is
    // picked up at a later one.
    if (bridge->isContinuationPassInFlight_) continue;
    const PartialGrowthRefreshOutcome outcome =
        co_await attemptContinuationIfGrown(anchor, generation, sessionID, rootDir, ffmpegURL, false);
    bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    if (!bridge) co_return;
    // Other outcomes, including "unavailable" and "failed", keep the watch going, because a source
    // that cannot be read now may be back at the next check.
    if (outcome.kind == Kind::completedRename && !bridge->activeIsPartialOrGrowing_) co_return;
    if (std::holds_alternative<PartialBridgeState::Failed>(bridge->state().value())) co_return;
  }
}

// g++ 12 inlines asio's recycling frame allocator into this coroutine and then reports its matching
// delete as mismatched (a false positive; the frame is allocated and freed by the same pair).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<PartialGrowthRefreshOutcome> PartialMediaStreamBridge::attemptContinuationIfGrown(
    std::weak_ptr<Anchor> anchor, platform::Uuid generation, std::string sessionID, platform::Url rootDir,
    platform::Url ffmpegURL, bool forceScan) {
  // Uses the platform's time rather than the bridge's clock, because there may be no bridge left
  // to ask.
  const auto sessionCancelled = [] {
    PartialGrowthRefreshOutcome outcome;
    outcome.kind = Kind::unavailable;
    outcome.headline = tarn::tarnText("Session cancelled", "Oturum iptal edildi");
    outcome.checkedAt = platform::Date::now();
    return outcome;
  };
  // A stop has cleared the flag already, and a later session may hold it: only this session's is cleared.
  const auto releaseFlag = [&anchor, &generation] {
    const auto bridgeAnchor = anchor.lock();
    if (bridgeAnchor && bridgeAnchor->bridge && bridgeAnchor->bridge->isCurrent(generation)) {
      bridgeAnchor->bridge->isContinuationPassInFlight_ = false;
    }
  };
  PartialMediaStreamBridge* bridge = nullptr;
  {
    // The shared reference is held only for the lookup. The raw pointer is good until the next
    // suspension, after which it has to be fetched again.
    const auto bridgeAnchor = anchor.lock();
    if (bridgeAnchor) bridge = bridgeAnchor->bridge;
  }
  if (!bridge) co_return sessionCancelled();

  if (!bridge->activeSourceURL_ || !bridge->activeOriginalURL_ || !bridge->activePlaylistURL_) {
    co_return bridge->makeOutcome(Kind::unavailable, tarn::tarnText("No active partial stream", "Aktif yar\u0131m ak\u0131\u015f yok"),
                                  std::nullopt, 0, 0);
  }

  // The finished download under its final name replaces the wrapper that has gone.
  platform::Url source = *bridge->activeSourceURL_;
  bool followed = false;
  const platform::Url& original = *bridge->activeOriginalURL_;
  // The switch needs both a download-style extension on the original name and a source that is
  // gone. The candidate is the original name without its last extension, so a name ending in
  // ".mkv.part" would give one ending in ".mkv".
  if (PartialMediaPreflightEngine::unwrapFilename(original).isIncompleteExtension &&
      !platform::FileIO::exists(source.path())) {
    const platform::Url candidate = original.deletingPathExtension();
    if (platform::FileIO::exists(candidate.path())) {
      source = candidate;
      // Stored on the bridge so that later passes read the final name too.
      bridge->activeSourceURL_ = candidate;
      bridge->activeFollowedRename_ = true;
      followed = true;
      bridge->log(tarn::TarnLogLevel::info, "Followed completed download rename: " + candidate.lastPathComponent());
    }
  }

  // The watcher goes on after this outcome, so a file that is missing for a moment only costs one
  // turn.
  const std::optional<FileSizes> sizes = statSizes(source);
  if (!sizes) {
    co_return bridge->makeOutcome(Kind::unavailable,
                                  tarn::tarnText("Source file temporarily unavailable",
                                                 "Kaynak dosya ge\u00e7ici olarak eri\u015filemiyor"),
                                  std::nullopt, 0, 0);
  }
  const int64_t logicalGrowth = sizes->logical - bridge->activeLastLogicalSize_;
  const int64_t allocatedGrowth = sizes->allocated - bridge->activeLastAllocatedSize_;

  std::optional<double> fraction;
  // With 10,000,000 logical and 9,000,000 allocated bytes, 9,600,000 is more than 9,000,000 and
  // the fraction is 0.9. With 9,700,000 allocated the file is not sparse: the fraction is then 1.0
  // if the rename was just followed, and otherwise stays empty, meaning unknown.
  if (sizes->logical >= kSmallestSizeWithFraction &&
      static_cast<double>(sizes->logical) * kSparseRatio > static_cast<double>(sizes->allocated)) {
    fraction = static_cast<double>(sizes->allocated) / static_cast<double>(sizes->logical);
  } else if (followed) {
    fraction = 1.0;
  }
  bridge->activeLastDownloadedFraction_ = fraction;

  const std::string bytesText = tarn::TarnByteFormatter::format(sizes->allocated);
  // Any one reason is enough. Both sizes are watched because a preallocated file gains allocated
  // bytes while its logical size stands still.
  if (!(allocatedGrowth >= kGrowthThresholdBytes || followed || logicalGrowth >= kGrowthThresholdBytes || forceScan)) {
    co_return bridge->makeOutcome(Kind::unchanged,
                                  tarn::tarnText("No new downloaded bytes yet (" + bytesText + ")",
                                                 "Hen\u00fcz yeni inen veri yok (" + bytesText + ")"),
                                  std::nullopt, 0, sizes->allocated);
  }

  // Raised before the first suspension, so a check that comes in while the pass is awaited sees it
  // and backs off.
  bridge->isContinuationPassInFlight_ = true;
  // Taken before the pass, whose recounts move the duration on; the difference afterwards is what
  // this pass added.
  const double bufferedBefore = bridge->activeBufferedDuration_;
  const ContinuationPass pass =
      co_await runContinuationPass(anchor, generation, sessionID, rootDir, ffmpegURL, source, true);
  bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
  // The task can be cancelled while its session is still the current one, in which case the flag
  // would stay up and block later checks if it were not released here.
  if (!bridge || pass.ending == ContinuationPass::Ending::cancelled) {
    releaseFlag();
    co_return sessionCancelled();
  }
  bridge->isContinuationPassInFlight_ = false;
  // The failure cases return before the recorded sizes are updated, so the growth that led to this
  // pass still counts at the next check.
  switch (pass.ending) {
    case ContinuationPass::Ending::folderFailed:
      co_return bridge->makeOutcome(
          Kind::failed,
          tarn::tarnText("Could not create bridge pass folder", "K\u00f6pr\u00fc ge\u00e7i\u015f klas\u00f6r\u00fc olu\u015fturulamad\u0131"),
          pass.error, 0, sizes->allocated);
    case ContinuationPass::Ending::startFailed:
      co_return bridge->makeOutcome(
          Kind::failed, tarn::tarnText("Failed to extend live stream", "Canl\u0131 ak\u0131\u015f geni\u015fletilemedi"),
          pass.error, 0, sizes->allocated);
    case ContinuationPass::Ending::diskFull: {
      PartialGrowthRefreshOutcome full = bridge->makeOutcome(
          Kind::failed, tarn::tarnText("Failed to extend live stream", "Canl\u0131 ak\u0131\u015f geni\u015fletilemedi"),
          pass.error, 0, sizes->allocated);
      // The stream cannot go on: said once, as the session's failure.
      bridge->publishFailure(PartialMediaPreflightEngine::noSpaceDiagnostic(rootDir.path(), pass.error));
      co_return full;
    }
    // Cancelled has already returned above; it is listed to keep the switch complete.
    case ContinuationPass::Ending::cancelled:
    case ContinuationPass::Ending::ran:
      break;
  }

  // These are the sizes from before the pass. Bytes that arrived while ffmpeg was running
  // therefore count as growth at the next check. They are recorded even when no segment came out,
  // so the same bytes do not start a pass at every turn.
  bridge->activeLastLogicalSize_ = sizes->logical;
  bridge->activeLastAllocatedSize_ = sizes->allocated;
  if (!pass.hasSegments) {
    // Built first: the announcement's callback may destroy the bridge.
    PartialGrowthRefreshOutcome waiting = bridge->makeOutcome(
        Kind::unchanged,
        tarn::tarnText("Checked \u2014 waiting for next sequential pieces (" + bytesText + ")",
                       "Kontrol edildi \u2014 sonraki s\u0131ral\u0131 par\u00e7alar bekleniyor (" + bytesText + ")"),
        std::nullopt, 0, sizes->allocated);
    bridge->announce(false, true);
    co_return waiting;
  }

  const std::optional<int32_t> exitCode = pass.runState.exitCode;
  // The exact comparison works because 1.0 is only ever assigned as a literal, while a computed
  // fraction is below 0.96. A followed file that is still sparse is therefore not complete. An
  // exit code that is absent does not count against the pass, but a nonzero one or an end by
  // signal does.
  const bool complete = fraction && *fraction == 1.0 && followed && (!exitCode || *exitCode == 0) &&
                        !pass.runState.endedBySignal;
  // Comes before the total is read, so that the total reflects the finished count.
  if (complete) bridge->recountSegments(rootDir, /*isFinished=*/true);
  const double total = bridge->activeBufferedDuration_;
  double added = total - bufferedBefore;
  // A recount can come out shorter than before: 120 seconds followed by 118 would give -2, which
  // is reported as 0.
  if (!std::isfinite(added) || added < 0) added = 0;
  const int64_t passCount = bridge->activePassCount_;
  // The watcher reads this flag after a completed rename to decide that there is nothing left to
  // follow.
  if (complete) bridge->activeIsPartialOrGrowing_ = false;
  // Copied out first, since the await below may outlive the bridge.
  const std::weak_ptr<platform::DedicatedSerialQueue> serverQueue = bridge->serverQueue_;
  const std::weak_ptr<LocalHLSStreamServer> server = bridge->server_;
  // Raised again for the server update, so that no other check starts a pass while the server is
  // still being told about this one.
  bridge->isContinuationPassInFlight_ = true;
  co_await updateOnServer(serverQueue, server, sessionID, passCount, complete);
  bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
  if (!bridge) {
    releaseFlag();
    co_return sessionCancelled();
  }
  bridge->isContinuationPassInFlight_ = false;
  const std::string totalText = StrevioTimeFormatter::formatClock(total);
  if (complete) {
    PartialGrowthRefreshOutcome finished = bridge->makeOutcome(
        Kind::completedRename,
        tarn::tarnText("Download finished \u2014 full media ready (" + totalText + ")",
                       "\u0130ndirme tamamland\u0131 \u2014 t\u00fcm medya haz\u0131r (" + totalText + ")"),
        std::nullopt, added, sizes->allocated);
    bridge->announce(false, false, /*completed=*/true);
    co_return finished;
  }
  const std::string addedText = StrevioTimeFormatter::formatClock(added);
  PartialGrowthRefreshOutcome extended = bridge->makeOutcome(
      Kind::extended,
      tarn::tarnText("Extended playback by +" + addedText + " (total " + totalText + ")",
                     "Oynatma +" + addedText + " geni\u015fletildi (toplam " + totalText + ")"),
      bytesText, added, sizes->allocated);
  bridge->announce(false, true);
  co_return extended;
}

// Runs one ffmpeg pass in its own folder: finds where the served stream ends, starts ffmpeg from
// there, publishes segments as they appear, and sorts the ending into a result. The caller turns
// that result into an outcome and owns the in-flight flag. When the session is lost on the way,
// the result comes back without an ending being set.
asio::awaitable<PartialMediaStreamBridge::ContinuationPass> PartialMediaStreamBridge::runContinuationPass(
    std::weak_ptr<Anchor> anchor, platform::Uuid generation, std::string sessionID, platform::Url rootDir,
    platform::Url ffmpegURL, platform::Url source, bool isWatchingForGrowth) {
  co_await asio::this_coro::throw_if_cancelled(false);
  ContinuationPass result;
  PartialMediaStreamBridge* bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
  if (!bridge) co_return result;

  // The count of passes doubles as the next index: after passes 0 and 1 it is 2. It moves on only
  // once segments exist, so a pass that yields none leaves its number to the next attempt.
  const int64_t passIndex = bridge->activePassCount_;
  const platform::Url passDir = passDirectory(rootDir, passIndex);
  if (!bridge->hasRoomForPass(rootDir)) {
    result.ending = ContinuationPass::Ending::diskFull;
    co_return result;
  }
  try {
    platform::FileIO::createDirectories(passDir.path());
  } catch (const std::exception& error) {
    result.ending = ContinuationPass::Ending::folderFailed;
    result.error = error.what();
    co_return result;
  }

  // Where the stream so far ends in the source, measured from the last pass's own segments; without
  // ffprobe (or when that fails) the sum of the durations served stands in for it.
  const BridgeEncodingProfile profile = bridge->activeProfile_;
  std::optional<double> joinSeconds;
  // The first pass has no predecessor to measure and so no join.
  if (bridge->ffprobeURL_ && passIndex >= 1) {
    const bool audioOnly = profile == BridgeEncodingProfile::audioOnlyAAC;
    const int64_t lastIndex = passIndex - 1;
    struct Measured {
      std::optional<double> sessionStart;
      std::optional<double> join;
    };
    // The lambda runs on a worker, so it takes copies of everything it needs and never reaches
    // into the bridge.
    auto measure = [ffprobe = *bridge->ffprobeURL_, source, lastDir = passDirectory(rootDir, lastIndex), lastIndex,
                    lastStart = bridge->activePassStartSeconds_, sessionStart = bridge->activeSessionStartSeconds_,
                    audioOnly, fragmented = profile.usesFMP4()]() -> Measured {
      Measured measured{sessionStart, std::nullopt};
      // The first pass's start is the first join's origin, and a fragmented pass's timeline's.
      if (!measured.sessionStart && (fragmented || (!lastStart && lastIndex == 0))) {
        measured.sessionStart = BridgeJoinPoint::sourceStartSeconds(ffprobe, source, audioOnly);
      }
      std::optional<double> start = lastStart;
      // Only pass 0 can borrow the session's start. A later pass whose start is unknown gets no
      // join, and the served duration is used instead.
      if (!start && lastIndex == 0) start = measured.sessionStart;
      if (start) {
        measured.join = BridgeJoinPoint::passEndSeconds(ffprobe, lastDir, lastIndex, *start, audioOnly, fragmented);
      }
      return measured;
    };
    const Measured measured = co_await platform::runOnWorker(std::move(measure));
    bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    if (!bridge) {
      // No ffmpeg has been started for this folder yet, so it can go at once.
      removeFolderQuietly(passDir.path());
      co_return result;
    }
    joinSeconds = measured.join;
    // Set once and then kept, because the timeline offsets of later fragmented passes are worked
    // out from the same origin.
    if (!bridge->activeSessionStartSeconds_) bridge->activeSessionStartSeconds_ = measured.sessionStart;
  }
  std::optional<double> seek;
  if (joinSeconds) {
    seek = BridgeJoinPoint::seekSeconds(*joinSeconds, profile);
  } else {
    const double buffered = bridge->activeBufferedDuration_;
    if (std::isfinite(buffered) && buffered > 0) seek = buffered;
  }
  // Written as a negated "greater than" so that NaN is dropped as well; 0.25 is dropped, 0.3 is
  // kept.
  if (seek && !(*seek > kSeekFloorSeconds)) seek.reset();
  // A fragmented MP4 pass carries on the first pass's timeline, where every frame of the source keeps its time.
  std::optional<double> timelineOffset;
  if (profile.usesFMP4() && seek && bridge->activeSessionStartSeconds_) {
    timelineOffset = BridgeJoinPoint::timelineOffsetSeconds(*seek, *bridge->activeSessionStartSeconds_);
  }

  const std::vector<std::string> arguments = buildFFmpegArguments(source, profile, passDir, seek, timelineOffset);
  // The local reference keeps the process object alive when a stop clears the bridge's own, so it
  // can still be terminated and asked for its run state.
  auto process = std::make_shared<ManagedFFmpegProcess>(ffmpegURL, arguments);
  bridge->activeProcess_ = process;
  try {
    process->start();
  } catch (const std::exception& error) {
    result.error = error.what();
    if (result.error.empty()) result.error = "ffmpeg could not be started";
  }
  if (!result.error.empty()) {
    bridge->activeProcess_.reset();
    removeFolderQuietly(passDir.path());
    result.ending = ContinuationPass::Ending::startFailed;
    co_return result;
  }

  bridge->announce(true, isWatchingForGrowth);

  const std::weak_ptr<platform::DedicatedSerialQueue> serverQueue = bridge->serverQueue_;
  const std::weak_ptr<LocalHLSStreamServer> server = bridge->server_;
  const double pollSeconds = bridge->options_.continuationPollSeconds;
  // Until the first segment shows up the server is not told of the pass; afterwards each round
  // only recounts and announces.
  bool seen = false;
  bool outOfRoom = false;
  while (true) {
    bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
    if (!bridge) break;
    // Checked on every round, because the pass itself and other writers use up space while it
    // runs.
    if (!bridge->hasRoomForPass(rootDir)) {
      outOfRoom = true;
      process->terminate();
      break;
    }
    const std::size_t segments = passSegmentCount(passDir, passIndex);
    if (seen) {
      bridge->recountSegments(rootDir);
      bridge->announce(passIsRunning(*process), isWatchingForGrowth);
    } else if (segments > 0) {
      // For pass index 2 the count becomes 3, and the server learns the same number.
      bridge->activePassCount_ = passIndex + 1;
      co_await updateOnServer(serverQueue, server, sessionID, passIndex + 1, false);
      bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
      if (!bridge) break;
      bridge->recountSegments(rootDir);
      bridge->announce(passIsRunning(*process), isWatchingForGrowth);
      seen = true;
    }
    // Tested after the playlist was read, so even a pass that ends at once is looked at one time.
    // Only locals are used from here to the next lookup.
    if (!passIsRunning(*process)) break;
    co_await pause(pollSeconds);
  }

  bridge = currentBridge(anchor, generation, co_await asio::this_coro::cancellation_state);
  if (!bridge) {
    // The stop cleans up the pass folder, the server session and the process reference.
    process->terminate();
    co_return result;
  }
  // In this case the loop ended right after terminate() without seeing the process exit, so it
  // gets a bounded wait before its run state is read.
  if (outOfRoom) process->waitForExit(2);

  bridge->activeProcess_.reset();
  result.runState = process->runState();
  bridge->activeSkippedCorrupt_ += result.runState.corruptPacketCount;
  // Any of three signs means a full disk: the room check above, ffmpeg's own error lines, or empty
  // files in the folder. This is decided before segments are counted, so a pass that produced some
  // is still reported as diskFull.
  if (outOfRoom || BridgeDiskSpace::reportsNoSpace(result.runState.stderrLines) ||
      BridgeDiskSpace::passLeftEmptyFiles(passDir)) {
    result.ending = ContinuationPass::Ending::diskFull;
    result.error = BridgeDiskSpace::noSpaceText;
    co_return result;
  }
  result.ending = ContinuationPass::Ending::ran;
  // Read again after the exit, since ffmpeg may have added its last segments after the final poll.
  result.hasSegments = passSegmentCount(passDir, passIndex) > 0;
  if (!result.hasSegments) {
    removeFolderQuietly(passDir.path());
    co_return result;
  }
  // Repeats the value for a pass the loop has already seen, and sets it for one whose first
  // segments came after the last poll; the caller then passes the count on to the server.
  bridge->activePassCount_ = passIndex + 1;
  // Stays empty when the join could not be measured, which makes the next pass fall back to the
  // served duration too.
  bridge->activePassStartSeconds_ = joinSeconds;
  bridge->recountSegments(rootDir);
  co_return result;
}

#pragma GCC diagnostic pop

}  // namespace strevio
