/*
 * Drives one media player for the interface, turning commands into player calls and publishing the
 * resulting state as observable values. Commands such as play, pause and seek update those values
 * at once; the player's time and status observers later confirm or correct them. Player callbacks
 * reach the controller through a weak reference to its anchor, so one that arrives after
 * destruction does nothing. The live bridge is built with the same ffmpeg and ffprobe addresses
 * the controller holds. stop() clears the loaded item and leaves the observers in place, while
 * tearDown() cancels them as well.
 */
#include "StrevioCore/Services/MediaPlaybackController.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Player/MpvPlayerBackend.h"
#include "StrevioCore/Engine/RemuxCandidateExtensions.h"
#include "StrevioCore/Services/MediaInspection.h"
#include "StrevioCore/Services/MediaInspectionError.h"
#include "StrevioCore/Services/MediaPlaybackControllerStreamBridge.h"
#include "TarnKit/System/TarnBinaryLocator.h"

namespace strevio {
namespace {

constexpr double kTimeObserverInterval = 0.1;
// At 600 units per second, one frame at 24, 25 or 30 frames per second is exactly 25, 24 or 20
// units, so rounding to this grid does not shift such frame steps.
constexpr double kTimescale = 600;
// How far, in seconds, an inexact seek may land on either side of its target.
constexpr double kInexactSeekTolerance = 0.25;

// Positions go to the player in whole units of the media timescale.
double onTimescale(double seconds) { return std::round(seconds * kTimescale) / kTimescale; }

std::optional<platform::Url> locateTool(const char* name) {
  return tarn::TarnBinaryLocator::locate(name, platform::Bundle::main(), {});
}

// Both limits belong to the spectral side: exactly 0.6 and exactly 2.2 still use it, and only
// rates beyond them switch to the time-domain algorithm.
platform::PlayerPitchAlgorithm pitchAlgorithmFor(double rate) {
  return rate < 0.6 || rate > 2.2 ? platform::PlayerPitchAlgorithm::timeDomain
                                  : platform::PlayerPitchAlgorithm::spectral;
}

}  // namespace

MediaPlaybackController::MediaPlaybackController() : MediaPlaybackController(Options{}) {}

// Whatever the options leave out is created or looked up here; a tool is searched for only when
// the options give no address for it. The anchor has to exist before installPlayerObservers runs,
// since a weak reference taken from an empty pointer could never be locked.
MediaPlaybackController::MediaPlaybackController(Options options)
    : player_(options.player ? std::move(options.player) : std::make_shared<platform::MpvPlayerBackend>()),
      ffmpegURL_(options.ffmpegURL ? *options.ffmpegURL : locateTool("ffmpeg")),
      ffprobeURL_(options.ffprobeURL ? *options.ffprobeURL : locateTool("ffprobe")),
      logger_(options.logger ? std::move(options.logger) : tarn::TarnAppLogger::shared("Strevio")),
      anchor_(std::make_shared<Anchor>(Anchor{this})) {
  player_->setAutomaticallyWaitsToMinimizeStalling(true);
  // Pausing at the end keeps the finished item loaded, which lets play() rewind and start it
  // again.
  player_->setActionAtItemEnd(platform::PlayerActionAtItemEnd::pause);
  player_->setAllowsExternalPlayback(false);
  liveBridge_ = options.liveBridge ? std::move(options.liveBridge)
                                   : std::make_unique<MediaPlaybackControllerStreamBridge>(
                                         ffmpegURL_, ffprobeURL_, std::move(options.bridgeOptions));
  installPlayerObservers();
  installLiveBridgeCallbacks();
}

MediaPlaybackController::~MediaPlaybackController() {
  // A controller dropped without tearDown() would otherwise leave its bridge's work and server running
  // and its observers on the player, which may outlive it.
  if (!isTornDown_) tearDown();
  // From here on, callbacks still waiting in the main queue find the weak reference expired.
  // Locking it keeps the anchor alive but not the controller, so destruction must not run at the
  // same time as a callback.
  anchor_.reset();
}

void MediaPlaybackController::installPlayerObservers() {
  std::weak_ptr<Anchor> weak = anchor_;
  timeObserverToken_ = player_->addPeriodicTimeObserver(kTimeObserverInterval, [weak](double seconds) {
    if (auto anchor = weak.lock()) anchor->controller->handleTimeTick(seconds);
  });
  // A raw pointer, because a shared one held by the player's own observer could keep the player
  // alive. It is used only inside the callback, and tearDown() cancels the observation.
  platform::PlayerBackend* player = player_.get();
  timeControlObservation_ = player_->observeTimeControlStatus([weak, player] {
    // May run on the player's thread: read the status and hand it to the main queue.
    const platform::PlayerTimeControlStatus status = player->timeControlStatus();
    platform::MainQueue::post([weak, status] {
      if (auto anchor = weak.lock()) anchor->controller->handleTimeControlStatus(status);
    });
  });
}

// Covers only the observers tied to one item; the time and status observers belong to the player
// and stay. Calling it with nothing installed is harmless.
void MediaPlaybackController::clearItemObservers() {
  if (statusObservation_) statusObservation_->cancel();
  statusObservation_.reset();
  if (selectionObservation_) selectionObservation_->cancel();
  selectionObservation_.reset();
  if (endOfItemObserver_) endOfItemObserver_->cancel();
  endOfItemObserver_.reset();
}

void MediaPlaybackController::handleTimeTick(double seconds) {
  if (!std::isfinite(seconds)) return;
  // The comparison below is with the last published position, not the last tick, so small steps
  // add up: after 10.00, a tick at 10.01 is held back and one at 10.03 is published.
  const double position = std::max(seconds, 0.0);
  // Jitter below 20 ms does not wake the interface; the callback still hears every tick.
  if (std::abs(currentTime_.value() - position) >= 0.02) currentTime_.set(position);
  if (onTimeUpdate) onTimeUpdate(position);
}

void MediaPlaybackController::handleTimeControlStatus(platform::PlayerTimeControlStatus status) {
  switch (status) {
    case platform::PlayerTimeControlStatus::paused:
      isPlaying_.set(false);
      isBuffering_.set(false);
      break;
    case platform::PlayerTimeControlStatus::waitingToPlayAtSpecifiedRate:
      // The playing flag is left alone while waiting, so togglePlayPause() during a stall pauses
      // instead of issuing play again.
      isBuffering_.set(true);
      break;
    case platform::PlayerTimeControlStatus::playing:
      isPlaying_.set(true);
      isBuffering_.set(false);
      break;
  }
}

void MediaPlaybackController::play() {
  if (!player_->currentItem()) return;
  const double length = duration_.value();
  // Within the last 0.15 s, playback restarts from the beginning: in a 60 s item, 59.9 rewinds and
  // 59.8 plays on. An unknown length is 0 and never rewinds.
  if (length > 0 && currentTime_.value() >= length - 0.15) seek(0, true);
  player_->playImmediately(static_cast<float>(playbackRate_.value()));
  // Set without waiting for the status callback, so a second toggle right after this one already
  // sees the new state.
  isPlaying_.set(true);
}

void MediaPlaybackController::pause() {
  player_->pause();
  isPlaying_.set(false);
}

void MediaPlaybackController::togglePlayPause() {
  if (isPlaying_.value()) {
    pause();
  } else {
    play();
  }
}

void MediaPlaybackController::seek(double seconds, bool exact) {
  if (!std::isfinite(seconds)) return;
  if (!player_->currentItem()) return;
  const double length = duration_.value();
  // With a known length of 60, a request for 75 goes to 60 and one for -3 goes to 0. With an
  // unknown length, the request sets its own upper limit and only the lower bound applies.
  const double upper = length > 0 ? length : std::max(seconds, 0.0);
  const double target = std::min(std::max(seconds, 0.0), upper);
  const double tolerance = exact ? 0.0 : kInexactSeekTolerance;
  player_->seek(onTimescale(target), tolerance, tolerance);
  // The requested position is published immediately, not the one reached; after an inexact seek,
  // later ticks bring the true position.
  currentTime_.set(target);
  if (onTimeUpdate) onTimeUpdate(target);
}

// Because seek() publishes its target at once, quick repeats add up: two skips of 5 from 10 lead
// to 20 even if the player has not moved yet.
void MediaPlaybackController::seekBy(double deltaSeconds) { seek(currentTime_.value() + deltaSeconds, true); }

void MediaPlaybackController::stepFrame(bool forward) {
  const std::shared_ptr<platform::PlayerItem> item = player_->currentItem();
  if (!item) return;
  // A frame step only makes sense on a still picture, so playback is paused first and stays
  // paused.
  if (isPlaying_.value()) {
    player_->pause();
    isPlaying_.set(false);
  }
  const bool canStep = forward ? item->canStepForward() : item->canStepBackward();
  if (canStep) {
    item->stepByCount(forward ? 1 : -1);
    const double time = item->currentTime();
    // If the item reports no usable time after the step, the last published position stays.
    if (std::isfinite(time)) {
      currentTime_.set(std::max(time, 0.0));
      if (onTimeUpdate) onTimeUpdate(currentTime_.value());
    }
    return;
  }
  // Used when there is no technical record at all; a record with a rate above 24 supplies its own,
  // so 60 frames per second moves by 1/60 s.
  double framesPerSecond = 30;
  if (const auto& info = technicalInfo_.value()) {
    // A rate that is 0, not known or below film speed counts as 24.
    framesPerSecond = std::isfinite(info->frameRate()) ? std::max(info->frameRate(), 24.0) : 24.0;
  }
  seek(currentTime_.value() + (forward ? 1.0 : -1.0) / framesPerSecond, true);
}

void MediaPlaybackController::setPlaybackRate(double rate) {
  if (!std::isfinite(rate)) return;
  const double clamped = std::min(std::max(rate, 0.25), 4.0);
  playbackRate_.set(clamped);
  // The pitch algorithm is set on the item before the new rate reaches the player. While paused,
  // the rate is only stored, and play() applies it.
  if (const auto item = player_->currentItem()) item->setAudioTimePitchAlgorithm(pitchAlgorithmFor(clamped));
  if (isPlaying_.value()) player_->setRate(static_cast<float>(clamped));
}

void MediaPlaybackController::setVolume(double volume) {
  if (!std::isfinite(volume)) return;
  const double clamped = std::min(std::max(volume, 0.0), 1.0);
  volume_.set(clamped);
  player_->setVolume(static_cast<float>(clamped));
  // Raising the volume above 0 ends muting, so moving the slider is heard. Setting it to 0 leaves
  // the mute flag as it was.
  if (clamped > 0 && isMuted_.value()) {
    isMuted_.set(false);
    player_->setMuted(false);
  }
}

void MediaPlaybackController::setMuted(bool muted) {
  isMuted_.set(muted);
  player_->setMuted(muted);
}

void MediaPlaybackController::toggleMute() { setMuted(!isMuted_.value()); }

void MediaPlaybackController::enableAirPlayExternalPlayback() {
  if (!player_->allowsExternalPlayback()) player_->setAllowsExternalPlayback(true);
}

// The audio mix is taken off while the item is still current, because after the replacement the
// player no longer gives access to it.
void MediaPlaybackController::removeItemFromPlayer() {
  player_->pause();
  if (const auto item = player_->currentItem()) item->setAudioMix(std::nullopt);
  player_->replaceCurrentItem(nullptr);
}

// Running tasks and item observers are cancelled before the state is cleared, so that they do not
// write results of the old item into it. Playback rate, volume, mute and equalizer settings are
// not reset.
void MediaPlaybackController::stop() {
  if (inspectTask_) inspectTask_->cancel();
  if (audioTapAttachTask_) audioTapAttachTask_->cancel();
  clearItemObservers();
  liveBridge_->stopSession();
  pendingBridgeLoadID_.reset();
  removeItemFromPlayer();
  currentItem_.set(std::nullopt);
  isPlaying_.set(false);
  isBuffering_.set(false);
  currentTime_.set(0);
  duration_.set(0);
  videoSize_.set(platform::Size{});
  technicalInfo_.set(std::nullopt);
  embeddedAudioTracks_.set({});
  embeddedSubtitleTracks_.set({});
  audioTapHandles_.clear();
  errorMessage_.set(std::nullopt);
  activeDiagnostic_.set(std::nullopt);
  preflightReport_.set(std::nullopt);
}

void MediaPlaybackController::tearDown() {
  // Set first, so the destructor does not run the teardown a second time. Unlike stop(), this
  // leaves the published values as they are.
  isTornDown_ = true;
  if (inspectTask_) inspectTask_->cancel();
  if (audioTapAttachTask_) audioTapAttachTask_->cancel();
  clearItemObservers();
  if (bridgeStateCancellable_) bridgeStateCancellable_->cancel();
  bridgeStateCancellable_.reset();
  liveBridge_->tearDown();
  if (timeObserverToken_) {
    timeObserverToken_->cancel();
    timeObserverToken_.reset();
  }
  if (timeControlObservation_) timeControlObservation_->cancel();
  timeControlObservation_.reset();
  audioTapHandles_.clear();
  removeItemFromPlayer();
}

asio::awaitable<std::vector<uint8_t>> MediaPlaybackController::captureFramePNG() {
  if (!currentItem_.value()) throw MediaPlaybackError::noActiveMedia();
  // Read before the coroutine suspends: playback may go on while the worker renders, and the frame
  // should match the moment of the request.
  const double position = currentTime_.value();
  const std::shared_ptr<platform::PlayerItem> playing = player_->currentItem();
  // Through the live bridge the player plays a loopback playlist of the loaded file: the frame comes
  // from that file, at the same time.
  platform::Url url = playing ? playing->url() : currentItem_.value()->url;
  if (!url.isFileURL() && currentItem_.value()->url.isFileURL()) url = currentItem_.value()->url;
  std::string reason;
  try {
    // Rendering accepts only file URLs, so an item with no local file behind it ends in the
    // capture error below, with that message as its reason.
    co_return co_await MediaInspection::renderFramePNG(url, position);
  } catch (const MediaPlaybackError&) {
    // Listed before the general handler so that the controller's own errors pass through without
    // being wrapped again.
    throw;
  } catch (const MediaInspectionError& error) {
    reason = error.what();
  } catch (const std::exception& error) {
    reason = error.what();
  }
  throw MediaPlaybackError::frameCaptureFailed(reason);
}

// Entries are lower case and without a dot, so a lookup needs its extension in that form. The set
// is built on first use and the reference stays valid until the program ends.
const MediaPlaybackController::ExtensionSet& MediaPlaybackController::nativeSupportedExtensions() {
  static const ExtensionSet extensions{
      "mp4", "mov",  "qt",  "m4v",  "3gp", "3g2",  "mp3", "m4a",  "m4b", "m4r", "aac",  "alac",
      "wav", "aiff", "aif", "aifc", "caf", "flac", "ac3", "eac3", "amr", "au",  "m3u8", "ts",
  };
  return extensions;
}

// The full qualification in the call is needed: the bare name would find this member function
// itself and recurse.
const MediaPlaybackController::ExtensionSet& MediaPlaybackController::remuxCandidateExtensions() {
  // The engines' set itself, so the preflight and the controller never disagree.
  return ::strevio::remuxCandidateExtensions();
}

// Generates one subscription method per published value; the name is pasted on, so CurrentTime
// becomes subscribeToCurrentTime.
#define STREVIO_SUBSCRIBE(Name, field, Type)                                              \
  MediaPlaybackController::Subscription<Type> MediaPlaybackController::subscribeTo##Name( \
      std::function<void(const Type&)> subscriber) {                                      \
    return field.subscribe(std::move(subscriber));                                        \
  }

// The third argument has to match both the value type of the field and the declaration in the
// class. A new published value needs its own line here.
STREVIO_SUBSCRIBE(CurrentItem, currentItem_, std::optional<StrevioMediaItem>)
STREVIO_SUBSCRIBE(IsPlaying, isPlaying_, bool)
STREVIO_SUBSCRIBE(CurrentTime, currentTime_, double)
STREVIO_SUBSCRIBE(Duration, duration_, double)
STREVIO_SUBSCRIBE(IsBuffering, isBuffering_, bool)
STREVIO_SUBSCRIBE(PlaybackRate, playbackRate_, double)
STREVIO_SUBSCRIBE(Volume, volume_, double)
STREVIO_SUBSCRIBE(IsMuted, isMuted_, bool)
STREVIO_SUBSCRIBE(VideoSize, videoSize_, platform::Size)
STREVIO_SUBSCRIBE(TechnicalInfo, technicalInfo_, std::optional<MediaTechnicalInfo>)
STREVIO_SUBSCRIBE(EmbeddedAudioTracks, embeddedAudioTracks_, std::vector<MediaTrackOption>)
STREVIO_SUBSCRIBE(EmbeddedSubtitleTracks, embeddedSubtitleTracks_, std::vector<MediaTrackOption>)
STREVIO_SUBSCRIBE(EqualizerConfig, equalizerConfig_, AudioEqualizerConfig)
STREVIO_SUBSCRIBE(IsEqualizerAvailable, isEqualizerAvailable_, bool)
STREVIO_SUBSCRIBE(ErrorMessage, errorMessage_, std::optional<std::string>)
STREVIO_SUBSCRIBE(PartialBridgeState, partialBridgeState_, PartialBridgeState)
STREVIO_SUBSCRIBE(ActiveDiagnostic, activeDiagnostic_, std::optional<PartialMediaDiagnostic>)
STREVIO_SUBSCRIBE(PreflightReport, preflightReport_, std::optional<PartialMediaPreflightReport>)

#undef STREVIO_SUBSCRIBE

}  // namespace strevio
