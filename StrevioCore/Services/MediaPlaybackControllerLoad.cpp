// The load pipeline: the preflight's road (direct, live bridge, blocked), attaching platform items, their
// status and end observers, the one-time fallback to the bridge, the bridge's callbacks, retry, the manual
// bridge start and the growth refresh. Every asynchronous step keeps the load it was started for and
// drops its result once a newer load has begun.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "StrevioCore/Services/MediaInspection.h"
#include "StrevioCore/Services/MediaPlaybackController.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace strevio {
namespace {

// Takes a media item from the request to a playing picture. load() starts a new generation, clears
// the previous item's state and lets the preflight plan choose between a direct attach, a
// hand-over to the live bridge and a published diagnostic. The bridge road returns through
// handleBridgeReady to the same attach, so direct and bridged media share their observers,
// inspection and failure handling. activeLoadID_ ties late work to its load, and
// pendingBridgeLoadID_ decides whether the bridge's callbacks get through.
// installLiveBridgeCallbacks has to run before a bridge start, or the session's results reach
// nobody.
constexpr const char* kLogCategory = "playback";
// Seconds. A position at or below this counts as the start: attaching does not seek to it, and a
// retry prefers the position last asked for.
constexpr double kResumeSeekThreshold = 0.5;

// Zeros and absent values mean "not known yet". For a bridge stream inspectAfterAttach fills
// exactly these gaps from the inspected asset and keeps the container label and size given here.
MediaTechnicalInfo placeholderInfo(std::string container, std::optional<int64_t> fileSize, bool unsupported) {
  return MediaTechnicalInfo(std::move(container), 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            false, fileSize, unsupported);
}

// Both limits belong to the spectral side: 0.6 and 2.2 give spectral, 0.5 and 2.5 give timeDomain.
platform::PlayerPitchAlgorithm pitchAlgorithmForRate(double rate) {
  return rate < 0.6 || rate > 2.2 ? platform::PlayerPitchAlgorithm::timeDomain
                                  : platform::PlayerPitchAlgorithm::spectral;
}

// A complete local file the preflight sends to the bridge (or blocks for want of ffmpeg) only because
// of its container.
bool playsWholeOnAPlayerOfEveryContainer(const PartialMediaPreflightReport& report) {
  // An incomplete or growing file stays with the bridge even when the player could open its
  // container.
  if (report.isLikelyIncompleteOrGrowing) return false;
  const PartialMediaPlaybackPlan& plan = report.recommendedPlan;
  // reason() is read only for a bridge plan and diagnostic() only for a blocked one. A direct plan
  // answers false because loadLocalFile attaches it natively anyway.
  switch (plan.kind()) {
    case PartialMediaPlaybackPlan::Kind::liveStreamBridge:
      return *plan.reason() == PartialMediaBridgeReason::nonNativeLocalContainer;
    case PartialMediaPlaybackPlan::Kind::blocked:
      return plan.diagnostic()->code == PartialMediaDiagnosticCode::ffmpegRequired;
    case PartialMediaPlaybackPlan::Kind::nativeDirect:
      return false;
  }
  return false;
}

// An absent codec stays absent instead of turning into empty text, so the merge in
// inspectAfterAttach can still take the inspected codec.
std::optional<std::string> upperCodec(const std::optional<std::string>& codec) {
  if (!codec) return std::nullopt;
  return platform::UnicodeText::uppercased(*codec);
}

}  // namespace

void MediaPlaybackController::log(tarn::TarnLogLevel level, std::string_view message) const {
  logger_->log(level, kLogCategory, message);
}

// Resets everything that belongs to the previous item before choosing a road. The order matters
// because a road can fail, publish its error and call onError before this returns; a reset done
// later would wipe that result.
void MediaPlaybackController::load(const StrevioMediaItem& item, std::optional<double> resumeAt, bool autoPlay,
                                   bool autoLiveBridge) {
  const platform::Uuid loadID;
  // Changed before anything is stopped. From here a late callback of the old bridge session fails
  // the gate, since the pending load still names the old generation, and a task that slips past
  // its cancellation finds a different load and drops its result.
  activeLoadID_ = loadID;
  if (inspectTask_) inspectTask_->cancel();
  if (audioTapAttachTask_) audioTapAttachTask_->cancel();
  // Observers go before the session and the item, so that taking the item out of the player is not
  // reported as an event of this load.
  clearItemObservers();
  liveBridge_->stopSession();
  removeItemFromPlayer();
  errorMessage_.set(std::nullopt);
  activeDiagnostic_.set(std::nullopt);
  preflightReport_.set(std::nullopt);

  // With no pending load the bridge's callbacks are ignored until handToLiveBridge or the fallback
  // names this load.
  pendingBridgeLoadID_.reset();
  pendingBridgeResumeSeconds_.reset();
  pendingBridgeAutoPlay_ = autoPlay;
  didAttemptFallbackBridgeForCurrentLoad_ = false;
  // Kept as requested, apart from the pending bridge values: the fallback after a native failure
  // starts the bridge with both, and a retry uses the position when playback never got past the
  // start.
  lastRequestedResumeAt_ = resumeAt;
  lastRequestedAutoPlay_ = autoPlay;

  currentItem_.set(item);
  // NaN fails the comparison and so starts at 0.
  currentTime_.set(resumeAt && *resumeAt >= 0 ? *resumeAt : 0.0);
  // The item's own length stands in until the player, the inspection or the bridge reports a
  // measured one.
  duration_.set(item.durationSeconds);
  videoSize_.set(platform::Size{});
  technicalInfo_.set(std::nullopt);
  embeddedAudioTracks_.set({});
  embeddedSubtitleTracks_.set({});
  audioTapHandles_.clear();

  if (item.url.isFileURL()) {
    loadLocalFile(item, loadID, resumeAt, autoPlay, autoLiveBridge);
  } else {
    loadRemoteURL(item, loadID, resumeAt, autoPlay);
  }
}

// Runs the preflight synchronously and publishes its report before taking a road, because the
// fallback, the manual bridge start and the size lookup in inspectAfterAttach read the published
// report later.
void MediaPlaybackController::loadLocalFile(const StrevioMediaItem& item, const platform::Uuid& loadID,
                                            std::optional<double> resumeAt, bool autoPlay, bool autoLiveBridge) {
  const PartialMediaPreflightReport report =
      PartialMediaPreflightEngine::inspectLocalFile(item.url, isFFmpegAvailable(), platform::Date::now());
  preflightReport_.set(report);
  const PartialMediaPlaybackPlan& plan = report.recommendedPlan;
  if (player_->opensLocalContainersItself() && playsWholeOnAPlayerOfEveryContainer(report)) {
    // Through the bridge such a file would lose its other audio tracks and its chapters and take longer
    // to start; if the player fails on it after all, the fallback to the bridge still follows.
    attachNativeAVPlayerAsset(item.url, loadID, resumeAt, autoPlay, false);
    return;
  }
  switch (plan.kind()) {
    case PartialMediaPlaybackPlan::Kind::liveStreamBridge: {
      const PartialMediaBridgeReason reason = *plan.reason();
      // A complete file in a foreign container, opened without autoLiveBridge, only gets the hint.
      // A partial or torrent source goes to the bridge whatever the flag says, and with the flag
      // set so does the complete file.
      const bool unsupported = !reason.isPartialOrTorrentSource() && !autoLiveBridge;
      // Published before the hand-over so that the container and size show while the bridge
      // starts. They also remain if the bridge becomes ready without a probe.
      technicalInfo_.set(placeholderInfo(report.effectiveContainerLabel(), report.logicalSizeBytes, unsupported));
      if (!unsupported) {
        handToLiveBridge(item.url, loadID, reason, report, resumeAt, autoPlay);
      } else {
        showUnsupportedContainer(item, loadID, report);
      }
      return;
    }
    case PartialMediaPlaybackPlan::Kind::nativeDirect:
      attachNativeAVPlayerAsset(item.url, loadID, resumeAt, autoPlay, false);
      return;
    case PartialMediaPlaybackPlan::Kind::blocked: {
      const PartialMediaDiagnostic diagnostic = *plan.diagnostic();
      publishBlocked(diagnostic, placeholderInfo(report.effectiveContainerLabel(), report.logicalSizeBytes,
                                                 diagnostic.requiresFFmpegInstall));
      log(tarn::TarnLogLevel::warn,
          "Preflight blocked (" + std::string(diagnostic.code.rawValue()) + "): " + item.url.lastPathComponent());
      // publishBlocked has just assigned the message, so there is a value to pass on.
      if (onError) onError(*errorMessage_.value());
      return;
    }
  }
}

// No file can be examined here, so the plan comes from the address and the ffmpeg state alone and
// preflightReport_ stays empty as load left it. There is no hint road either: a stream the player
// cannot take goes to the bridge without asking for autoLiveBridge.
void MediaPlaybackController::loadRemoteURL(const StrevioMediaItem& item, const platform::Uuid& loadID,
                                            std::optional<double> resumeAt, bool autoPlay) {
  const PartialMediaPlaybackPlan plan = PartialMediaPreflightEngine::planForRemoteStream(item.url, isFFmpegAvailable());
  switch (plan.kind()) {
    case PartialMediaPlaybackPlan::Kind::liveStreamBridge:
      handToLiveBridge(item.url, loadID, *plan.reason(), std::nullopt, resumeAt, autoPlay);
      return;
    case PartialMediaPlaybackPlan::Kind::nativeDirect:
      attachNativeAVPlayerAsset(item.url, loadID, resumeAt, autoPlay, false);
      return;
    case PartialMediaPlaybackPlan::Kind::blocked: {
      const PartialMediaDiagnostic diagnostic = *plan.diagnostic();
      // The label shown as the container: a path ending in .mkv gives "MKV", one without an
      // extension gives "STREAM". The size stays absent.
      const std::string extension = platform::UnicodeText::uppercased(item.url.pathExtension());
      publishBlocked(diagnostic, placeholderInfo(extension.empty() ? "STREAM" : extension, std::nullopt,
                                                 diagnostic.requiresFFmpegInstall));
      if (onError) onError(*errorMessage_.value());
      return;
    }
  }
}

// Publishes the state only. Callers invoke onError afterwards, when the diagnostic, the message
// and the placeholder are all in place, so a client that reads the controller from the callback
// sees a consistent picture.
void MediaPlaybackController::publishBlocked(const PartialMediaDiagnostic& diagnostic, MediaTechnicalInfo placeholder) {
  isPlaying_.set(false);
  isBuffering_.set(false);
  activeDiagnostic_.set(diagnostic);
  errorMessage_.set(diagnostic.title + "\n" + diagnostic.measuredCause);
  technicalInfo_.set(std::move(placeholder));
}

// Starts a session for the given load and shows buffering until the bridge answers. The result
// arrives through the installed callbacks: handleBridgeReady attaches the playlist with the resume
// position and auto-play stored here, handleBridgeFailure ends the buffering state.
void MediaPlaybackController::handToLiveBridge(const platform::Url& url, const platform::Uuid& loadID,
                                               PartialMediaBridgeReason reason,
                                               const std::optional<PartialMediaPreflightReport>& report,
                                               std::optional<double> resumeAt, bool autoPlay) {
  // Set before start: the bridge reports some failures (no ffmpeg) before start returns.
  pendingBridgeLoadID_ = loadID;
  pendingBridgeResumeSeconds_ = resumeAt;
  pendingBridgeAutoPlay_ = autoPlay;
  isPlaying_.set(false);
  isBuffering_.set(true);
  errorMessage_.set(std::nullopt);
  activeDiagnostic_.set(std::nullopt);
  liveBridge_->start(url, reason, report);
}

// Tells the user why nothing plays and then, when ffprobe is present, replaces the placeholder
// with real technical details in the background. No item is attached and the bridge is not
// started.
void MediaPlaybackController::showUnsupportedContainer(const StrevioMediaItem& item, const platform::Uuid& loadID,
                                                       const PartialMediaPreflightReport& report) {
  isPlaying_.set(false);
  isBuffering_.set(false);
  // The container's extension comes from the report if it found one, else from the address; the
  // report's label serves when both leave it empty.
  std::string extension = platform::UnicodeText::lowercased(report.underlyingExtension ? *report.underlyingExtension
                                                                                       : item.url.pathExtension());
  if (extension.empty()) extension = report.effectiveContainerLabel();
  const std::string message = unsupportedContainerMessage(extension, isFFmpegAvailable());
  errorMessage_.set(message);
  if (onError) onError(message);
  if (!ffprobeURL_) return;
  std::weak_ptr<Anchor> weak = anchor_;
  // The lambda captures nothing and receives everything by value. The coroutine outlives this
  // function, and captures would live in the lambda object, which is gone once the function
  // returns.
  auto probe = [](std::weak_ptr<Anchor> weak, platform::Uuid loadID, platform::Url ffprobe,
                  platform::Url mediaURL) -> asio::awaitable<void> {
    std::optional<MediaTechnicalInfo> info = co_await MediaInspection::probeWithFFprobe(ffprobe, mediaURL);
    auto anchor = weak.lock();
    // A probe that found nothing leaves the placeholder in place; one that finishes after a newer
    // load must not describe the new item.
    if (!anchor || anchor->controller->activeLoadID_ != loadID || !info) co_return;
    anchor->controller->technicalInfo_.set(std::move(info));
  };
  inspectTask_ = platform::MainTask::spawn(probe(weak, loadID, *ffprobeURL_, item.url));
}

// Expects the extension without its dot: "mkv" becomes ".MKV" at the head of the sentence. The
// ffmpeg state chooses between pointing to the remux button and asking for an install.
std::string MediaPlaybackController::unsupportedContainerMessage(std::string_view ext, bool hasFFmpeg) {
  const std::string head = std::string(".").append(platform::UnicodeText::uppercased(ext));
  if (hasFFmpeg) {
    return tarn::tarnText(head +
                              " requires remuxing for native AVPlayer HDR playback. Click 'Lossless Remux to MP4' "
                              "in the sidebar.",
                          head +
                              " kapsay\u0131c\u0131s\u0131 do\u011fal AVPlayer HDR oynat\u0131m\u0131 i\u00e7in "
                              "remux gerektiriyor. Sa\u011f panelden 'MP4'e Kay\u0131ps\u0131z Remux' "
                              "d\u00fc\u011fmesine t\u0131klay\u0131n.");
  }
  return tarn::tarnText(head +
                            " is not natively supported by AVPlayer. Install ffmpeg (`brew install ffmpeg`) for "
                            "1-click lossless remux.",
                        head +
                            " do\u011fal olarak desteklenmiyor. Tek t\u0131k kay\u0131ps\u0131z remux i\u00e7in "
                            "`brew install ffmpeg` kurabilirsiniz.");
}

// Shared by direct media and the bridge's playlist. It puts a new item into the player, passes on
// the published rate's pitch algorithm, volume and mute state, seeks, and only then plays or
// pauses, so playback does not begin at 0 and jump. Duration, size and technical details follow
// from inspectAfterAttach.
void MediaPlaybackController::attachNativeAVPlayerAsset(const platform::Url& url, const platform::Uuid& loadID,
                                                        std::optional<double> resumeAt, bool autoPlay,
                                                        bool isLiveBridgeStream) {
  platform::PlayerBackend::ItemOptions options;
  // Precise timing is asked for direct media only; the bridge's playlist can still grow while it
  // plays.
  options.preferPreciseDurationAndTiming = !isLiveBridgeStream;
  std::shared_ptr<platform::PlayerItem> item = player_->makeItem(url, options);
  item->setAudioTimePitchAlgorithm(pitchAlgorithmForRate(playbackRate_.value()));
  // Observers first, so that no status change of the item is missed.
  observe(*item, loadID, isLiveBridgeStream);
  player_->replaceCurrentItem(item);
  player_->setVolume(static_cast<float>(volume_.value()));
  player_->setMuted(isMuted_.value());
  // Whole units of the 1/600 s media timescale, with no tolerance either side.
  if (resumeAt && *resumeAt > kResumeSeekThreshold) player_->seek(std::round(*resumeAt * 600) / 600, 0, 0);
  if (autoPlay) {
    play();
  } else {
    player_->pause();
    isPlaying_.set(false);
  }
  const std::string name = currentItem_.value() ? currentItem_.value()->title : url.lastPathComponent();
  const char* kind = isLiveBridgeStream ? "live-bridge" : (url.isFileURL() ? "local" : "stream");
  log(tarn::TarnLogLevel::info, "Loaded media: " + name + " (" + kind + ")");
  inspectTask_ =
      platform::MainTask::spawn(inspectAfterAttach(anchor_, url, loadID, isLiveBridgeStream, equalizerConfig_.value()));
}

// Static, with its arguments by value, because the controller and the caller's references may be
// gone when the inspection resumes. The equalizer configuration is likewise the one published at
// attach time.
asio::awaitable<void> MediaPlaybackController::inspectAfterAttach(std::weak_ptr<Anchor> weak, platform::Url url,
                                                                  platform::Uuid loadID, bool isLiveBridgeStream,
                                                                  AudioEqualizerConfig config) {
  const MediaInspection::InspectedAsset inspected = co_await MediaInspection::inspectAsset(url);
  auto anchor = weak.lock();
  if (!anchor) co_return;
  MediaPlaybackController& c = *anchor->controller;
  if (c.activeLoadID_ != loadID) co_return;
  // A length of 0 means the inspection learned nothing, so the duration from the item, the player
  // or the bridge stays.
  if (inspected.duration > 0) {
    c.duration_.set(inspected.duration);
    if (c.currentItem_.value()) {
      // Published values change only by assignment, so the item is copied, edited and set again;
      // this way its subscribers learn the new length too.
      StrevioMediaItem copy = *c.currentItem_.value();
      copy.durationSeconds = inspected.duration;
      c.currentItem_.set(std::move(copy));
    }
  }
  if (inspected.width != 0 || inspected.height != 0) {
    c.videoSize_.set(platform::Size{static_cast<double>(inspected.width), static_cast<double>(inspected.height)});
  }
  const std::optional<MediaTechnicalInfo>& existing = c.technicalInfo_.value();
  // Direct media takes the inspected details whole. For a bridge stream the asset inspected is the
  // playlist, not the source, so what is already known about the source wins and the inspection
  // fills the gaps: a known width of 1920 stays, a width of 0 takes the inspected one. Channels
  // and bitrate go the other way, the inspected value first.
  if (!isLiveBridgeStream || !existing) {
    c.technicalInfo_.set(inspected.info);
  } else {
    const MediaTechnicalInfo& old = *existing;
    const MediaTechnicalInfo& fresh = inspected.info;
    std::optional<int64_t> fileSize = old.fileSizeBytes();
    if (!fileSize) {
      if (const auto& report = c.preflightReport_.value()) fileSize = report->logicalSizeBytes;
    }
    c.technicalInfo_.set(MediaTechnicalInfo(
        old.container(), old.width() > 0 ? old.width() : fresh.width(),
        old.height() > 0 ? old.height() : fresh.height(), old.frameRate() > 0 ? old.frameRate() : fresh.frameRate(),
        old.videoCodec() ? old.videoCodec() : fresh.videoCodec(),
        old.audioCodec() ? old.audioCodec() : fresh.audioCodec(),
        fresh.audioChannels() ? fresh.audioChannels() : old.audioChannels(),
        fresh.estimatedBitrateKbps() ? fresh.estimatedBitrateKbps() : old.estimatedBitrateKbps(),
        old.isHDR() || fresh.isHDR(), fileSize, false));
  }
  if (!config.isBypassed()) co_await c.attachAudioTapIfNeeded(loadID, config);
  // The attach may have suspended: the controller is reached through the anchor again.
  anchor = weak.lock();
  if (!anchor) co_return;
  co_await anchor->controller->refreshEmbeddedMediaSelectionTracks(loadID);
}

// Each callback is posted to the main queue and checked against the load there, as it may run
// after a newer load has begun. The registrations are held in members, so replacing or clearing
// those ends the observation.
void MediaPlaybackController::observe(platform::PlayerItem& item, const platform::Uuid& loadID,
                                      bool isLiveBridgeStream) {
  std::weak_ptr<Anchor> weak = anchor_;
  platform::PlayerItem* observed = &item;
  // Assigning over an earlier registration cancels it: the manual bridge road attaches its playlist
  // while the earlier item's observers are still held.
  statusObservation_ = item.observeStatus([weak, observed, loadID, isLiveBridgeStream] {
    // Read while the item is calling and copied into the posted block, which therefore never
    // touches the raw item pointer.
    const platform::PlayerItemStatus status = observed->status();
    const std::optional<std::string> errorText = observed->errorMessage();
    const double itemDuration = observed->duration();
    platform::MainQueue::post([weak, loadID, status, errorText, itemDuration, isLiveBridgeStream] {
      auto anchor = weak.lock();
      if (!anchor || anchor->controller->activeLoadID_ != loadID) return;
      anchor->controller->handleItemStatus(status, errorText, itemDuration, isLiveBridgeStream);
    });
  });
  // No generation check is needed at this point: the load is handed on, and the track refresh
  // checks it itself.
  selectionObservation_ = item.observeMediaSelectionChange([weak, loadID] {
    platform::MainQueue::post([weak, loadID] {
      if (auto anchor = weak.lock()) anchor->controller->scheduleTrackRefresh(loadID);
    });
  });
  endOfItemObserver_ = item.observeDidPlayToEnd([weak, loadID] {
    platform::MainQueue::post([weak, loadID] {
      auto anchor = weak.lock();
      if (!anchor || anchor->controller->activeLoadID_ != loadID) return;
      MediaPlaybackController& c = *anchor->controller;
      c.isPlaying_.set(false);
      if (c.onPlaybackEnded) c.onPlaybackEnded();
    });
  });
}

// Called after observe has matched the load, so activeLoadID_ is the load of the reporting item.
void MediaPlaybackController::handleItemStatus(platform::PlayerItemStatus status,
                                               const std::optional<std::string>& errorText, double itemDuration,
                                               bool isLiveBridgeStream) {
  switch (status) {
    case platform::PlayerItemStatus::readyToPlay:
      // A stream without a known end can report an infinite or NaN duration; such a value, or 0,
      // keeps the length already published.
      if (std::isfinite(itemDuration) && itemDuration > 0) {
        duration_.set(itemDuration);
        if (currentItem_.value()) {
          StrevioMediaItem copy = *currentItem_.value();
          copy.durationSeconds = itemDuration;
          currentItem_.set(std::move(copy));
        }
      }
      // A ready item makes an earlier failure message obsolete.
      errorMessage_.set(std::nullopt);
      activeDiagnostic_.set(std::nullopt);
      // A player may know the streams only now that the media is open.
      scheduleTrackRefresh(activeLoadID_);
      return;
    case platform::PlayerItemStatus::failed:
      handleItemFailure(errorText, activeLoadID_, isLiveBridgeStream);
      return;
    case platform::PlayerItemStatus::unknown:
      return;
  }
}

// The first failure of directly attached media, with ffmpeg available, moves the same load to the
// bridge without an onError call. A bridge stream that fails, a second failure within the load or
// a missing ffmpeg is final: it is published with a diagnostic and reported.
void MediaPlaybackController::handleItemFailure(const std::optional<std::string>& errorText,
                                                const platform::Uuid& loadID, bool isLiveBridgeStream) {
  const std::string message =
      errorText ? *errorText : tarn::tarnText("Failed to load media.", "Medya y\u00fcklenemedi.");
  const std::optional<StrevioMediaItem>& item = currentItem_.value();
  if (!isLiveBridgeStream && !didAttemptFallbackBridgeForCurrentLoad_ && isFFmpegAvailable() && item) {
    // Set before the bridge starts. Together with the isLiveBridgeStream test it keeps one load
    // from bouncing between player and bridge; load() clears it.
    didAttemptFallbackBridgeForCurrentLoad_ = true;
    const platform::Url url = item->url;
    log(tarn::TarnLogLevel::warn, "Native AVPlayer failed (" + message +
                                      ") \u2014 falling back to fault-tolerant Live Stream Bridge for " +
                                      url.lastPathComponent());
    // The observers of the failed item go first, so that emptying the player raises no further
    // event for this load.
    clearItemObservers();
    player_->pause();
    player_->replaceCurrentItem(nullptr);
    // The gate and the resume values must be ready before start, which may report a failure before
    // it returns. The generation stays the same, and playback resumes from the position the load
    // asked for.
    pendingBridgeLoadID_ = loadID;
    pendingBridgeResumeSeconds_ = lastRequestedResumeAt_;
    pendingBridgeAutoPlay_ = lastRequestedAutoPlay_;
    isPlaying_.set(false);
    isBuffering_.set(true);
    errorMessage_.set(std::nullopt);
    activeDiagnostic_.set(std::nullopt);
    const std::optional<PartialMediaPreflightReport> report = preflightReport_.value();
    liveBridge_->start(url, PartialMediaBridgeReason::avPlayerFailureFallback, report);
    return;
  }
  errorMessage_.set(message);
  isPlaying_.set(false);
  isBuffering_.set(false);
  // A diagnostic already published is kept; only the message above is replaced.
  if (!activeDiagnostic_.value()) {
    const std::string name = item ? item->url.lastPathComponent() : std::string("media");
    PartialMediaDiagnostic diagnostic;
    diagnostic.code = PartialMediaDiagnosticCode::unreadableOrCorrupt;
    diagnostic.title =
        tarn::tarnText("Playback could not decode '" + name + "'", "'" + name + "' oynat\u0131lamad\u0131");
    diagnostic.measuredCause = message;
    diagnostic.remediation =
        isFFmpegAvailable()
            ? tarn::tarnText("If this file is still downloading, wait a few seconds for more pieces and click Retry.",
                             "Dosya h\u00e2l\u00e2 iniyorsa birka\u00e7 par\u00e7a daha inmesini bekleyip Yeniden "
                             "Dene'ye t\u0131klay\u0131n.")
            : tarn::tarnText("Install ffmpeg (`brew install ffmpeg`) for fault-tolerant partial & MKV/AVI playback.",
                             "Hata toleransl\u0131 yar\u0131m dosya ve MKV/AVI oynat\u0131m\u0131 i\u00e7in `brew "
                             "install ffmpeg` kurun.");
    diagnostic.technicalDetails =
        "avplayer_error=" + message + " isLiveBridge=" + (isLiveBridgeStream ? "true" : "false");
    diagnostic.canRetryWhenMoreDataArrives = true;
    diagnostic.requiresFFmpegInstall = !isFFmpegAvailable();
    activeDiagnostic_.set(std::move(diagnostic));
  }
  // The file size can be looked up on disk for local media only. Known details are kept, a missing
  // size is measured, and the entry is marked unsupported when there is no ffmpeg to help.
  if (item && item->url.isFileURL()) {
    const platform::Url url = item->url;
    if (const std::optional<MediaTechnicalInfo>& existing = technicalInfo_.value()) {
      const MediaTechnicalInfo& old = *existing;
      const std::optional<int64_t> size =
          old.fileSizeBytes() ? old.fileSizeBytes() : MediaInspection::fileSizeBytes(url);
      technicalInfo_.set(MediaTechnicalInfo(old.container(), old.width(), old.height(), old.frameRate(),
                                            old.videoCodec(), old.audioCodec(), old.audioChannels(),
                                            old.estimatedBitrateKbps(), old.isHDR(), size, !isFFmpegAvailable()));
    } else {
      technicalInfo_.set(placeholderInfo(platform::UnicodeText::uppercased(url.pathExtension()),
                                         MediaInspection::fileSizeBytes(url), !isFFmpegAvailable()));
    }
  }
  log(tarn::TarnLogLevel::error, "AVPlayerItem failed: " + message);
  if (onError) onError(message);
}

// The bridge's state is mirrored without a gate, so the interface also follows stops and idle
// phases; subscribing delivers the current state at once. The other callbacks pass only while the
// pending load equals the active one. Example: after load A went to the bridge and load B began, a
// late update still finds A pending and B active, or nothing pending, and is dropped.
void MediaPlaybackController::installLiveBridgeCallbacks() {
  std::weak_ptr<Anchor> weak = anchor_;
  bridgeStateCancellable_ = liveBridge_->subscribeToState([weak](const PartialBridgeState& state) {
    if (auto anchor = weak.lock()) anchor->controller->partialBridgeState_.set(state);
  });
  liveBridge_->onReadyToPlay = [weak](const platform::Url& playlistURL, const PartialBridgeLiveStatus& status,
                                      const std::optional<BridgeMediaProbe>& probe) {
    auto anchor = weak.lock();
    if (anchor && anchor->controller->passesBridgeGate())
      anchor->controller->handleBridgeReady(playlistURL, status, probe);
  };
  liveBridge_->onStatusUpdated = [weak](const PartialBridgeLiveStatus& status) {
    auto anchor = weak.lock();
    if (anchor && anchor->controller->passesBridgeGate()) anchor->controller->handleBridgeStatus(status);
  };
  liveBridge_->onExtractedSubtitles = [weak](const std::vector<SubtitleTrack>& tracks) {
    auto anchor = weak.lock();
    if (!anchor || !anchor->controller->passesBridgeGate()) return;
    if (anchor->controller->onExtractedSubtitles) anchor->controller->onExtractedSubtitles(tracks);
  };
  liveBridge_->onFailed = [weak](const PartialMediaDiagnostic& diagnostic) {
    auto anchor = weak.lock();
    if (anchor && anchor->controller->passesBridgeGate()) anchor->controller->handleBridgeFailure(diagnostic);
  };
}

// Publishes what the bridge learned about the source before attaching the playlist, because
// inspectAfterAttach merges into these details and would otherwise take the playlist's own.
void MediaPlaybackController::handleBridgeReady(const platform::Url& playlistURL, const PartialBridgeLiveStatus& status,
                                                const std::optional<BridgeMediaProbe>& probe) {
  if (probe) {
    if (probe->width >= 1 && probe->height >= 1) {
      videoSize_.set(platform::Size{static_cast<double>(probe->width), static_cast<double>(probe->height)});
    }
    // A size below 1 byte counts as unknown, which lets the merge fall back to the size in the
    // preflight report.
    const std::optional<int64_t> size =
        status.logicalSizeBytes >= 1 ? std::optional<int64_t>(status.logicalSizeBytes) : std::nullopt;
    technicalInfo_.set(MediaTechnicalInfo(status.containerLabel, probe->width, probe->height, probe->frameRate,
                                          upperCodec(probe->videoCodec), upperCodec(probe->audioCodec), std::nullopt,
                                          std::nullopt, probe->isHDR, size, false));
  }
  // The buffered length only ever raises the duration. With 3600 s known from the item and 40 s
  // buffered, 3600 stays.
  if (status.bufferedDurationSeconds > duration_.value()) duration_.set(status.bufferedDurationSeconds);
  // The pending load stays set, so later updates of this session keep passing the gate.
  attachNativeAVPlayerAsset(playlistURL, activeLoadID_, pendingBridgeResumeSeconds_, pendingBridgeAutoPlay_, true);
}

// Follows a growing source. Equal or shorter lengths are ignored: at a published 90 s, an update
// of 80 changes nothing and one of 120 sets 120. The item takes the larger of the new length and
// its own, so a longer known length is not cut.
void MediaPlaybackController::handleBridgeStatus(const PartialBridgeLiveStatus& status) {
  if (status.bufferedDurationSeconds <= duration_.value()) return;
  duration_.set(status.bufferedDurationSeconds);
  if (currentItem_.value()) {
    StrevioMediaItem copy = *currentItem_.value();
    copy.durationSeconds = std::max(status.bufferedDurationSeconds, copy.durationSeconds);
    currentItem_.set(std::move(copy));
  }
}

// Ends the buffering state that the hand-over or the fallback began. No other road is tried; a
// further attempt comes from retryActiveLoad or a manual start.
void MediaPlaybackController::handleBridgeFailure(const PartialMediaDiagnostic& diagnostic) {
  isPlaying_.set(false);
  isBuffering_.set(false);
  activeDiagnostic_.set(diagnostic);
  const std::string text = diagnostic.title + "\n" + diagnostic.measuredCause;
  errorMessage_.set(text);
  if (onError) onError(text);
}

// Example: at 42 s a retry resumes at 42. When the published time is 0.5 s or less, for instance
// because the player failed before it moved, the position of the last load is used, which may be
// absent.
std::optional<double> MediaPlaybackController::retryResumePosition() const {
  if (currentTime_.value() > kResumeSeekThreshold) return currentTime_.value();
  return lastRequestedResumeAt_;
}

void MediaPlaybackController::retryActiveLoad() {
  // A copy, since load assigns currentItem_ while it still reads the item passed to it.
  const std::optional<StrevioMediaItem> item = currentItem_.value();
  if (!item) return;
  // A new load with its own generation, so the one-time fallback is available again. Both flags
  // are true: a foreign container now goes to the bridge instead of showing the hint.
  load(*item, retryResumePosition(), true, true);
}

void MediaPlaybackController::startLiveStreamBridgeManually() {
  const std::optional<StrevioMediaItem> item = currentItem_.value();
  if (!item) return;
  errorMessage_.set(std::nullopt);
  activeDiagnostic_.set(std::nullopt);
  const std::optional<PartialMediaPreflightReport> report = preflightReport_.value();
  PartialMediaBridgeReason reason = PartialMediaBridgeReason::nonNativeRemoteStream;
  // A remote address keeps the remote reason. A local file counts as an incomplete download only
  // when its report says so; without a report it is treated as a complete file in a foreign
  // container.
  if (item->url.isFileURL()) {
    reason = report && report->isLikelyIncompleteOrGrowing ? PartialMediaBridgeReason::incompleteDownloadExtension
                                                           : PartialMediaBridgeReason::nonNativeLocalContainer;
  }
  // No new generation: the pending load is the current one.
  handToLiveBridge(item->url, activeLoadID_, reason, report, retryResumePosition(), true);
}

// The bridge's findings are returned to the caller even if the controller has gone during the
// wait; only the duration update is skipped then. The new length is read from the bridge's state
// after the check and, as in handleBridgeStatus, can only raise the published duration.
asio::awaitable<PartialGrowthRefreshOutcome> MediaPlaybackController::refreshPartialMediaGrowth() {
  std::weak_ptr<Anchor> weak = anchor_;
  PartialGrowthRefreshOutcome outcome = co_await liveBridge_->checkForNewDownloadedDataNow();
  auto anchor = weak.lock();
  if (!anchor) co_return outcome;
  MediaPlaybackController& c = *anchor->controller;
  if (const std::optional<PartialBridgeLiveStatus> status = c.liveBridge_->state().liveStatus()) {
    if (status->bufferedDurationSeconds > c.duration_.value()) c.duration_.set(status->bufferedDurationSeconds);
  }
  co_return outcome;
}

}  // namespace strevio
