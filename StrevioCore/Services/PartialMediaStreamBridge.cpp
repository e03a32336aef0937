/*
 * Controls when a live bridge session begins and ends, and holds the helpers its stages share.
 * start ends the previous session, records what is known of the source in the active fields,
 * publishes the first state and hands over to a pipeline task; stopSession, tearDown and the
 * destructor all go through endSession. Blocking work such as deleting folders and converting
 * subtitles goes to the worker pool, while server calls go through one serial queue that keeps
 * their order. Code that resumes after a wait reaches the bridge only through the weak anchor,
 * then checks that its session is still the active one before changing anything.
 */
#include "StrevioCore/Services/PartialMediaStreamBridge.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Services/BridgeFFmpegTooling.h"
#include "StrevioCore/Services/BridgeSubtitleStreamSelection.h"
#include "StrevioCore/Services/ManagedFFmpegProcess.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace strevio {

namespace {

// Deletes a folder with everything in it; a failure is ignored. A pass that is being terminated may
// still add a file while the tree is walked, so a second walk picks that up.
void removeTree(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::error_code error;
    // The error_code form reports a failed deletion instead of throwing it. A path that is already
    // gone is no error, so removing the same folder twice does no harm.
    std::filesystem::remove_all(path, error);
    if (!error) return;
  }
}

std::string preparingStageText(bool isPartialOrGrowing) {
  if (isPartialOrGrowing) {
    return tarn::tarnText("Inspecting partial media & codec structure\u2026",
                          "Yar\u0131m medya ba\u015fl\u0131\u011f\u0131 ve kodek yap\u0131s\u0131 inceleniyor\u2026");
  }
  return tarn::tarnText("Probing media streams for instant playback\u2026",
                        "Anl\u0131k oynatma i\u00e7in medya ak\u0131\u015flar\u0131 inceleniyor\u2026");
}

}  // namespace

PartialMediaStreamBridge::PartialMediaStreamBridge(std::optional<platform::Url> ffmpegURL,
                                                   std::optional<platform::Url> ffprobeURL)
    : PartialMediaStreamBridge(std::move(ffmpegURL), std::move(ffprobeURL), Options()) {}

// options_ is declared before server_ and logger_, so their initializers read the filled member;
// the options parameter has already been moved from by then. Reordering these fields in the class
// would break that.
PartialMediaStreamBridge::PartialMediaStreamBridge(std::optional<platform::Url> ffmpegURL,
                                                   std::optional<platform::Url> ffprobeURL, Options options)
    : anchor_(std::make_shared<Anchor>()),
      options_(std::move(options)),
      state_(PartialBridgeState::idle()),
      server_(std::make_shared<LocalHLSStreamServer>(options_.serverOptions)),
      serverQueue_(std::make_shared<platform::DedicatedSerialQueue>("com.veyra.strevio.liveBridge.server")),
      logger_(options_.logger ? options_.logger : tarn::TarnAppLogger::shared("Strevio")),
      ffmpegURL_(std::move(ffmpegURL)),
      ffprobeURL_(std::move(ffprobeURL)) {
  anchor_->bridge = this;
  sweepStaleTempDirectoriesAsync(clock(), options_.staleDirectoryAgeSeconds);
}

PartialMediaStreamBridge::~PartialMediaStreamBridge() {
  // The anchor is cleared before anything else ends: a task that has already locked it still sees
  // a null bridge, and one that locks it later finds it expired. No idle state is published on
  // this path, unlike in stopSession.
  anchor_->bridge = nullptr;
  anchor_.reset();
  endSession(/*deleteFolderNow=*/true);
}

platform::Published<PartialBridgeState>::Subscription PartialMediaStreamBridge::subscribeToState(
    std::function<void(const PartialBridgeState&)> subscriber) {
  return state_.subscribe(std::move(subscriber));
}

platform::Clock& PartialMediaStreamBridge::clock() const {
  return options_.clock ? *options_.clock : platform::Clock::system();
}

void PartialMediaStreamBridge::start(const platform::Url& sourceURL, PartialMediaBridgeReason reason,
                                     const std::optional<PartialMediaPreflightReport>& preflight) {
  // Subscribers therefore see idle before the new session's preparing or failed state, even when
  // nothing was running.
  stopSession();
  activeGeneration_ = platform::Uuid();
  const platform::Uuid generation = activeGeneration_;

  // Without ffmpeg the session fails here, before any active field is set or task started, so
  // there is nothing to clean up afterwards. The label comes from the preflight or else from the
  // extension, so "film.mkv" gives "MKV" and a name without an extension gives "MEDIA".
  if (!ffmpegURL_) {
    std::string label =
        preflight ? preflight->effectiveContainerLabel() : platform::UnicodeText::uppercased(sourceURL.pathExtension());
    if (label.empty()) label = "MEDIA";
    const PartialMediaDiagnostic diagnostic =
        PartialMediaPreflightEngine::ffmpegRequiredDiagnostic(label, sourceURL.path());
    log(tarn::TarnLogLevel::warn, "Live bridge unavailable without ffmpeg for " + sourceURL.lastPathComponent());
    publish(PartialBridgeState::failed(diagnostic));
    // A copy: the callback may replace itself or start another session.
    if (const FailedCallback callback = onFailed) callback(diagnostic);
    return;
  }

  const bool isPartialOrGrowing =
      reason.isPartialOrTorrentSource() || (preflight && preflight->isLikelyIncompleteOrGrowing);
  // The label is taken from the best source at hand: the preflight, then the extension
  // unwrapFilename finds beneath the file name, then the URL's own extension, and "STREAM" when
  // all of that leaves it empty.
  std::string label;
  if (preflight) {
    label = preflight->effectiveContainerLabel();
  } else if (const auto underlying = PartialMediaPreflightEngine::unwrapFilename(sourceURL).underlyingExtension) {
    label = platform::UnicodeText::uppercased(*underlying);
  } else {
    label = platform::UnicodeText::uppercased(sourceURL.pathExtension());
  }
  if (label.empty()) label = "STREAM";

  activeSourceURL_ = sourceURL;
  activeOriginalURL_ = sourceURL;
  activeReason_ = reason;
  activeContainerLabel_ = label;
  activeIsPartialOrGrowing_ = isPartialOrGrowing;
  activePreflight_ = preflight;

  // The preflight's sizes are used when there is one, which saves a stat. Otherwise the file is
  // measured here; a remote URL or a failed stat counts as 0 bytes, and the downloaded fraction
  // stays unknown.
  if (preflight) {
    activeLastLogicalSize_ = preflight->logicalSizeBytes;
    activeLastAllocatedSize_ = preflight->allocatedSizeBytes;
    activeLastDownloadedFraction_ = preflight->estimatedDownloadedFraction;
  } else {
    const std::optional<FileSizes> sizes = statSizes(sourceURL);
    activeLastLogicalSize_ = sizes ? sizes->logical : 0;
    activeLastAllocatedSize_ = sizes ? sizes->allocated : 0;
    activeLastDownloadedFraction_ = std::nullopt;
  }

  // endSession leaves these figures as they were, so without this reset the new session's status
  // would show those of the last one. The count starts at 1 because the first pass is included.
  activePassCount_ = 1;
  activeBufferedDuration_ = 0;
  activeReadySegments_ = 0;
  activeSkippedCorrupt_ = 0;
  activeHitBoundary_ = false;
  activeFollowedRename_ = false;
  activePassStartSeconds_.reset();
  activeSessionStartSeconds_.reset();

  log(tarn::TarnLogLevel::info, "Live bridge session starting for " + sourceURL.lastPathComponent() + " (" +
                                    std::string(reason.rawValue()) + ", " + label + ")");
  publish(PartialBridgeState::preparing(sourceURL.lastPathComponent(), preparingStageText(isPartialOrGrowing), 0.18,
                                        isPartialOrGrowing));

  // The dereference of ffmpegURL_ relies on the early return above. The task is started after
  // preparing is published, so whatever state it publishes comes later.
  bridgeTask_ = platform::MainTask::spawn(runInitialBridgePipeline(
      anchor_, generation, sourceURL, reason, isPartialOrGrowing, preflight, *ffmpegURL_, ffprobeURL_));
}

// Idle is published on each call, even without a running session. The folder may still be on disk
// when this returns, since its deletion is only queued.
void PartialMediaStreamBridge::stopSession() {
  endSession(/*deleteFolderNow=*/false);
  publish(PartialBridgeState::idle());
}

void PartialMediaStreamBridge::tearDown() {
  stopSession();
  // The stop lands on the same serial queue behind the unregistration that endSession has just
  // queued, so the session is gone before the server stops. The captured pointer keeps the server
  // alive should the bridge be destroyed first.
  serverQueue_->async([server = server_] { server->stop(); });
}

void PartialMediaStreamBridge::endSession(bool deleteFolderNow) {
  // Renewed first, so that a task which resumes despite its cancellation finds its generation out
  // of date and leaves the bridge alone.
  activeGeneration_ = platform::Uuid();
  bridgeTask_.cancel();
  growthWatchTask_.cancel();
  subtitleTask_.cancel();
  bridgeTask_ = platform::MainTask();
  growthWatchTask_ = platform::MainTask();
  subtitleTask_ = platform::MainTask();
  isContinuationPassInFlight_ = false;
  // The pass is told to stop before its folder is removed, because it writes there. Its exit is
  // not awaited, which is why removeTree may walk the folder twice.
  if (activeProcess_) {
    activeProcess_->terminate();
    activeProcess_.reset();
  }
  // The session ID is copied into the job because the field is reset below, before the job may
  // have run. This path does not wait for the unregistration, so the folder may be deleted before
  // or after it.
  if (activeSessionID_) {
    serverQueue_->async([server = server_, sessionID = *activeSessionID_] { server->unregisterSession(sessionID); });
  }
  if (activeRootDir_) {
    if (deleteFolderNow) {
      removeTree(activeRootDir_->path());
    } else {
      asio::post(platform::WorkerPool::shared(), [path = activeRootDir_->path()] { removeTree(path); });
    }
  }
  // Only what ties the bridge to this session is forgotten. Label, reason, sizes and counters keep
  // their values until the next start assigns them.
  activeSessionID_.reset();
  activeRootDir_.reset();
  activeSessionLock_.reset();
  activeSourceURL_.reset();
  activeOriginalURL_.reset();
  activePlaylistURL_.reset();
  activePreflight_.reset();
}

asio::awaitable<void> PartialMediaStreamBridge::cleanupFailedAttempt(std::string sessionID, platform::Url rootDir) {
  // Taken before the wait, because the bridge may be destroyed during it and this must not be used
  // afterwards.
  std::weak_ptr<Anchor> anchor = anchor_;
  auto work = [queue = serverQueue_, server = server_, sessionID, path = rootDir.path()] {
    // Waiting for the unregistration puts it before the deletion, so the server no longer knows
    // the session when its files disappear. The wait blocks a worker thread and not the main one.
    queue->sync([&] { server->unregisterSession(sessionID); });
    removeTree(path);
  };
  co_await platform::runOnWorker(std::move(work));
  const auto bridgeAnchor = anchor.lock();
  if (!bridgeAnchor || !bridgeAnchor->bridge) co_return;
  PartialMediaStreamBridge& bridge = *bridgeAnchor->bridge;
  // Another session may have begun during the wait, and its fields must stay. An empty
  // activeSessionID_ also compares unequal, so a session that was stopped meanwhile ends here too.
  if (bridge.activeSessionID_ != sessionID) co_return;
  bridge.activeSessionID_.reset();
  bridge.activeRootDir_.reset();
  bridge.activeSessionLock_.reset();
  bridge.activePlaylistURL_.reset();
}

void PartialMediaStreamBridge::startBackgroundSubtitleExtraction(const platform::Uuid& generation,
                                                                 const platform::Url& sourceURL,
                                                                 const platform::Url& rootDir,
                                                                 const platform::Url& ffmpegURL,
                                                                 const platform::Url& ffprobeURL) {
  subtitleTask_.cancel();
  // The limits are copied out of options_ here on the main thread, so the extraction on the worker
  // never has to read the bridge.
  const SubtitleLimits limits{options_.subtitleProbeTimeoutSeconds, options_.subtitleConversionTimeoutSeconds};
  subtitleTask_ = platform::MainTask::spawn(
      deliverExtractedSubtitles(anchor_, generation, sourceURL, rootDir, ffmpegURL, ffprobeURL, limits));
}

asio::awaitable<void> PartialMediaStreamBridge::deliverExtractedSubtitles(
    std::weak_ptr<Anchor> anchor, platform::Uuid generation, platform::Url sourceURL, platform::Url rootDir,
    platform::Url ffmpegURL, platform::Url ffprobeURL, SubtitleLimits limits) {
  // The extraction holds nothing of the bridge: once started it runs to its end even when the
  // delivery below is dropped.
  auto work = [sourceURL, rootDir, ffmpegURL, ffprobeURL, limits] {
    return extractTextSubtitles(sourceURL, rootDir, ffmpegURL, ffprobeURL, limits);
  };
  std::vector<SubtitleTrack> tracks = co_await platform::runOnWorker(std::move(work));
  // The wait can outlast the session in three ways: the task was cancelled, the bridge was
  // destroyed, or another generation began. Each of them drops the tracks. An empty result is
  // dropped as well, so the client is not called when no subtitles were found.
  if (platform::MainTask::isCancelled(co_await asio::this_coro::cancellation_state)) co_return;
  const auto bridgeAnchor = anchor.lock();
  if (!bridgeAnchor || !bridgeAnchor->bridge) co_return;
  PartialMediaStreamBridge& bridge = *bridgeAnchor->bridge;
  if (!bridge.isCurrent(generation) || tracks.empty()) co_return;
  // A copy is called, so the callback may replace or clear onExtractedSubtitles while it runs.
  if (const ExtractedSubtitlesCallback callback = bridge.onExtractedSubtitles) callback(tracks);
}

// ffprobe lists the subtitle streams as JSON, select picks from them, and ffmpeg converts the
// picked ones one after another. With the default limits and four streams the timeouts add up to 8
// + 4 × 15 = 68 seconds. A failed listing gives an empty result, while a failed conversion costs
// only its own stream.
std::vector<SubtitleTrack> PartialMediaStreamBridge::extractTextSubtitles(const platform::Url& sourceURL,
                                                                          const platform::Url& tempDir,
                                                                          const platform::Url& ffmpegURL,
                                                                          const platform::Url& ffprobeURL,
                                                                          SubtitleLimits limits) {
  std::vector<SubtitleTrack> tracks;
  const std::string sourcePath = sourceURL.path();
  const std::optional<tarn::TarnProcessResult> listing =
      runBoundedProcess(ffprobeURL,
                        {"-v", "error", "-select_streams", "s", "-show_entries",
                         "stream=index,codec_name:stream_tags=language,title", "-of", "json", sourcePath},
                        limits.probeTimeoutSeconds);
  if (!listing || listing->exitCode != 0) return tracks;

  for (const BridgeSubtitleStream& stream : BridgeSubtitleStreamSelection::select(listing->stdout)) {
    const std::string outputPath =
        platform::FilePaths::appending(tempDir.path(), "sub_" + std::to_string(stream.position) + ".srt");
    // The map argument needs the stream's index within the whole file, not its position: index 3
    // at position 1 is mapped as "0:3" and written to "sub_1.srt". ignore_err lets ffmpeg carry on
    // over damaged data, which a partial source can contain, and -y keeps it from asking before it
    // overwrites.
    const std::optional<tarn::TarnProcessResult> conversion =
        runBoundedProcess(ffmpegURL,
                          {"-y", "-v", "error", "-err_detect", "ignore_err", "-i", sourcePath, "-map",
                           "0:" + std::to_string(stream.index), "-c:s", "srt", outputPath},
                          limits.conversionTimeoutSeconds);
    if (!conversion || conversion->exitCode != 0) continue;
    std::optional<SubtitleTrack> track;
    try {
      track = SubtitleParser::parseFile(platform::Url::fileURL(outputPath));
    } catch (const platform::FileError&) {
      // The conversion left no readable file: this stream is left out.
      continue;
    }
    // A conversion can succeed and still yield no cues; such a track would be an empty choice for
    // the viewer.
    if (track->cues.empty()) continue;
    // The stream's title is preferred as the name. Without one the language code is shown in
    // capitals, so "eng" becomes "ENG", while languageCode keeps the spelling of the stream.
    track->name = stream.title ? *stream.title : platform::UnicodeText::uppercased(stream.language);
    track->languageCode = stream.language;
    tracks.push_back(std::move(*track));
  }
  return tracks;
}

void PartialMediaStreamBridge::sweepStaleTempDirectoriesAsync(platform::Clock& clock, double maxAgeSeconds) {
  // The time is read here and not in the job, which then holds two plain values and needs neither
  // the clock nor the bridge to stay alive.
  const platform::Date now = clock.now();
  asio::post(platform::WorkerPool::shared(), [now, maxAgeSeconds] { sweepStaleTempDirectories(now, maxAgeSeconds); });
}

void PartialMediaStreamBridge::sweepStaleTempDirectories(platform::Date now, double maxAgeSeconds) {
  // Only a root that is ours: through a planted link or someone else's folder the sweep would delete
  // files that are not the bridge's.
  const std::optional<std::string> root = platform::PerUserTemporaryRoot::existing(kTemporaryRootName);
  if (!root) return;
  DIR* directory = ::opendir(root->c_str());
  if (directory == nullptr) return;
  // Paths are collected first and deleted after the directory is closed, so the listing does not
  // change while readdir walks it.
  std::vector<std::string> stale;
  // With a time of 1,000,000 and a maximum age of 7200 the cutoff is 992,800: an entry modified at
  // 992,799 is stale, one modified exactly at 992,800 stays.
  const double cutoff = now.timeIntervalSince1970() - maxAgeSeconds;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    const std::string path = platform::FilePaths::appending(*root, name);
    struct stat info {};
    // lstat looks at a link itself and not at its target, so the link's own age decides. An entry
    // that vanished since it was listed is skipped.
    if (::lstat(path.c_str(), &info) != 0) continue;
    const double modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    // Age alone is not enough: writing inside a pass folder does not renew the session folder's
    // own modification time, so a long session can look stale. The lock is what keeps such a
    // folder, and it is asked about only for entries that are old enough.
    if (modified < cutoff && !BridgeSessionLock::isHeld(path)) stale.push_back(path);
  }
  ::closedir(directory);
  for (const std::string& path : stale) removeTree(path);
}

std::optional<PartialMediaStreamBridge::FileSizes> PartialMediaStreamBridge::statSizes(const platform::Url& url) {
  if (!url.isFileURL()) return std::nullopt;
  struct stat info {};
  if (::stat(url.standardized().path().c_str(), &info) != 0) return std::nullopt;
  // st_blocks counts units of 512 bytes here, whatever block size the file system uses: a sparse
  // file of 1 GiB with 2048 blocks has 1,048,576 bytes allocated. stat follows links, so the sizes
  // are those of the target.
  return FileSizes{static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_blocks) * 512};
}

std::optional<tarn::TarnProcessResult> PartialMediaStreamBridge::runBoundedProcess(
    const platform::Url& executable, const std::vector<std::string>& arguments, double timeoutSeconds) {
  return BridgeFFmpegTooling::runBoundedProcess(executable, arguments, timeoutSeconds);
}

asio::awaitable<std::optional<BridgeMediaProbe>> PartialMediaStreamBridge::probeStreams(platform::Url executable,
                                                                                        platform::Url sourceURL) {
  return BridgeFFmpegTooling::probeStreams(std::move(executable), std::move(sourceURL));
}

std::vector<BridgeEncodingProfile> PartialMediaStreamBridge::chooseProfiles(
    const platform::Url& sourceURL, const std::optional<BridgeMediaProbe>& probe,
    const std::optional<PartialMediaPreflightReport>& preflight) {
  return BridgeFFmpegTooling::chooseProfiles(sourceURL, probe, preflight);
}

std::vector<std::string> PartialMediaStreamBridge::buildFFmpegArguments(const platform::Url& sourceURL,
                                                                        BridgeEncodingProfile profile,
                                                                        const platform::Url& passDirectory,
                                                                        std::optional<double> seekSeconds,
                                                                        std::optional<double> timelineOffsetSeconds) {
  return BridgeFFmpegTooling::buildFFmpegArguments(sourceURL, profile, passDirectory, seekSeconds,
                                                   timelineOffsetSeconds);
}

// Drops the hyphens of a new UUID, lowers A to F and keeps the first twelve digits:
// "3F2504E0-4F89-…" becomes "3f2504e04f89". The result is usable as a folder name as it stands.
std::string PartialMediaStreamBridge::makeSessionID() {
  std::string text = platform::Uuid().uuidString();
  std::string id;
  for (const char c : text) {
    if (c == '-') continue;
    id.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
    if (id.size() == 12) break;
  }
  return id;
}

platform::Url PartialMediaStreamBridge::sessionDirectory(const std::string& sessionID) {
  // Only the root is made here; the session's own folder is merely named, and creating it is left
  // to the caller.
  const std::string root = platform::PerUserTemporaryRoot::ensure(kTemporaryRootName);
  return platform::Url::fileURL(platform::FilePaths::appending(root, sessionID), /*isDirectory=*/true);
}

// Builds the path without touching the disk: index 3 gives the folder "p3" inside the session
// folder. Separate folders keep the files of one pass from overwriting those of another.
platform::Url PartialMediaStreamBridge::passDirectory(const platform::Url& sessionDirectory, int64_t passIndex) {
  return platform::Url::fileURL(
      platform::FilePaths::appending(sessionDirectory.path(), "p" + std::to_string(passIndex)),
      /*isDirectory=*/true);
}

void PartialMediaStreamBridge::publish(PartialBridgeState state) { state_.set(std::move(state)); }

PartialBridgeLiveStatus PartialMediaStreamBridge::makeLiveStatus(const std::string& sessionID,
                                                                 const platform::Url& playlistURL,
                                                                 bool isActivelyFeeding,
                                                                 bool isWatchingForGrowth) const {
  // Everything but the two arguments for session and playlist and the two flags is read from the
  // active fields, so callers must update those first. The playlist stands in for the source when
  // no session source is set. The initializers have to follow the order in which the struct
  // declares its members.
  PartialBridgeLiveStatus status{
      .sessionID = sessionID,
      .sourceURL = activeSourceURL_.value_or(playlistURL),
      .playlistURL = playlistURL,
      .reason = activeReason_,
      .profile = activeProfile_,
      .containerLabel = activeContainerLabel_,
      .isPartialOrGrowing = activeIsPartialOrGrowing_,
      .logicalSizeBytes = activeLastLogicalSize_,
      .allocatedSizeBytes = activeLastAllocatedSize_,
      .downloadedFraction = activeLastDownloadedFraction_,
      .readySegmentsCount = activeReadySegments_,
      .bufferedDurationSeconds = activeBufferedDuration_,
      .passCount = activePassCount_,
      .isActivelyFeeding = isActivelyFeeding,
      .isWatchingForGrowth = isWatchingForGrowth,
      .hitIncompleteBoundary = activeHitBoundary_,
      .skippedCorruptPackets = activeSkippedCorrupt_,
      .followedCompletedRename = activeFollowedRename_,
      .updatedAt = clock().now(),
  };
  return status;
}

void PartialMediaStreamBridge::log(tarn::TarnLogLevel level, std::string_view message) const {
  logger_->log(level, kLogCategory, message);
}

}  // namespace strevio
