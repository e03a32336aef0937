#pragma once
// The main-thread object behind the player window: it owns the media player and the live stream
// bridge, publishes the playback state for the interface and runs transport (play, pause, seek, frame
// steps, rate, volume, mute, external playback), stop and tear-down. Loading media, embedded tracks and
// the equalizer hookup build on the fields declared here.
//
// Main thread: every operation, field access and callback happens there. Observers and tasks hold the
// controller weakly and do nothing once it is gone. Destroying the controller tears it down first when
// tearDown() has not run, so no ffmpeg child or server session of its bridge outlives it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/Concurrency/MainTask.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Foundation/Size.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Player/PlayerBackend.h"
#include "Platform/Player/PlayerObservation.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/AudioEqualizerTapHandle.h"
#include "StrevioCore/Engine/PartialBridgeState.h"
#include "StrevioCore/Engine/PartialMediaDiagnostic.h"
#include "StrevioCore/Engine/PartialMediaPreflightReport.h"
#include "StrevioCore/Models/AudioEqualizerConfig.h"
#include "StrevioCore/Models/MediaTechnicalInfo.h"
#include "StrevioCore/Models/MediaTrackOption.h"
#include "StrevioCore/Models/PartialGrowthRefreshOutcome.h"
#include "StrevioCore/Models/StrevioMediaItem.h"
#include "StrevioCore/Models/SubtitleTrack.h"
#include "StrevioCore/Services/MediaPlaybackControllerLiveBridge.h"
#include "StrevioCore/Services/MediaPlaybackError.h"
#include "StrevioCore/Services/PartialMediaStreamBridge.h"
#include "StrevioCore/Services/ProbedSubtitleStream.h"
#include "TarnKit/Utilities/TarnAppLogger.h"

namespace strevio {

class MediaPlaybackController final {
 public:
  template <typename T>
  using Subscription = typename platform::Published<T>::Subscription;
  using ExtensionSet = std::set<std::string, std::less<>>;

  struct Options {
    // Absent: found by name with the kit's executable locator. A present but empty value stands for a
    // tool that is not installed.
    std::optional<std::optional<platform::Url>> ffmpegURL;
    std::optional<std::optional<platform::Url>> ffprobeURL;
    // The libmpv player with the desktop's video and audio outputs when absent.
    std::shared_ptr<platform::PlayerBackend> player;
    PartialMediaStreamBridge::Options bridgeOptions;
    // A PartialMediaStreamBridge on the located tools and bridgeOptions when absent.
    std::unique_ptr<MediaPlaybackControllerLiveBridge> liveBridge;
    // The shared "Strevio" logger when absent.
    std::shared_ptr<tarn::TarnAppLogger> logger;
  };

  MediaPlaybackController();
  explicit MediaPlaybackController(Options options);
  ~MediaPlaybackController();
  MediaPlaybackController(const MediaPlaybackController&) = delete;
  MediaPlaybackController& operator=(const MediaPlaybackController&) = delete;

  // The one player, never replaced.
  platform::PlayerBackend& player() const { return *player_; }

  // The published state. Subscribers receive the current value at once, then every assigned value just
  // before the field takes it.
  const std::optional<StrevioMediaItem>& currentItem() const { return currentItem_.value(); }
  bool isPlaying() const { return isPlaying_.value(); }
  double currentTime() const { return currentTime_.value(); }
  double duration() const { return duration_.value(); }
  bool isBuffering() const { return isBuffering_.value(); }
  double playbackRate() const { return playbackRate_.value(); }
  double volume() const { return volume_.value(); }
  bool isMuted() const { return isMuted_.value(); }
  const platform::Size& videoSize() const { return videoSize_.value(); }
  const std::optional<MediaTechnicalInfo>& technicalInfo() const { return technicalInfo_.value(); }
  const std::vector<MediaTrackOption>& embeddedAudioTracks() const { return embeddedAudioTracks_.value(); }
  const std::vector<MediaTrackOption>& embeddedSubtitleTracks() const { return embeddedSubtitleTracks_.value(); }
  const AudioEqualizerConfig& equalizerConfig() const { return equalizerConfig_.value(); }
  // False while the player cannot run the published configuration (its audio chain refused it): the
  // equalizer is then unavailable, not on, whatever the configuration says.
  bool isEqualizerAvailable() const { return isEqualizerAvailable_.value(); }
  const std::optional<std::string>& errorMessage() const { return errorMessage_.value(); }
  const PartialBridgeState& partialBridgeState() const { return partialBridgeState_.value(); }
  const std::optional<PartialMediaDiagnostic>& activeDiagnostic() const { return activeDiagnostic_.value(); }
  const std::optional<PartialMediaPreflightReport>& preflightReport() const { return preflightReport_.value(); }

  [[nodiscard]] Subscription<std::optional<StrevioMediaItem>> subscribeToCurrentItem(
      std::function<void(const std::optional<StrevioMediaItem>&)> subscriber);
  [[nodiscard]] Subscription<bool> subscribeToIsPlaying(std::function<void(const bool&)> subscriber);
  [[nodiscard]] Subscription<double> subscribeToCurrentTime(std::function<void(const double&)> subscriber);
  [[nodiscard]] Subscription<double> subscribeToDuration(std::function<void(const double&)> subscriber);
  [[nodiscard]] Subscription<bool> subscribeToIsBuffering(std::function<void(const bool&)> subscriber);
  [[nodiscard]] Subscription<double> subscribeToPlaybackRate(std::function<void(const double&)> subscriber);
  [[nodiscard]] Subscription<double> subscribeToVolume(std::function<void(const double&)> subscriber);
  [[nodiscard]] Subscription<bool> subscribeToIsMuted(std::function<void(const bool&)> subscriber);
  [[nodiscard]] Subscription<platform::Size> subscribeToVideoSize(
      std::function<void(const platform::Size&)> subscriber);
  [[nodiscard]] Subscription<std::optional<MediaTechnicalInfo>> subscribeToTechnicalInfo(
      std::function<void(const std::optional<MediaTechnicalInfo>&)> subscriber);
  [[nodiscard]] Subscription<std::vector<MediaTrackOption>> subscribeToEmbeddedAudioTracks(
      std::function<void(const std::vector<MediaTrackOption>&)> subscriber);
  [[nodiscard]] Subscription<std::vector<MediaTrackOption>> subscribeToEmbeddedSubtitleTracks(
      std::function<void(const std::vector<MediaTrackOption>&)> subscriber);
  [[nodiscard]] Subscription<AudioEqualizerConfig> subscribeToEqualizerConfig(
      std::function<void(const AudioEqualizerConfig&)> subscriber);
  [[nodiscard]] Subscription<bool> subscribeToIsEqualizerAvailable(std::function<void(const bool&)> subscriber);
  [[nodiscard]] Subscription<std::optional<std::string>> subscribeToErrorMessage(
      std::function<void(const std::optional<std::string>&)> subscriber);
  [[nodiscard]] Subscription<PartialBridgeState> subscribeToPartialBridgeState(
      std::function<void(const PartialBridgeState&)> subscriber);
  [[nodiscard]] Subscription<std::optional<PartialMediaDiagnostic>> subscribeToActiveDiagnostic(
      std::function<void(const std::optional<PartialMediaDiagnostic>&)> subscriber);
  [[nodiscard]] Subscription<std::optional<PartialMediaPreflightReport>> subscribeToPreflightReport(
      std::function<void(const std::optional<PartialMediaPreflightReport>&)> subscriber);

  // The tools located when the controller was made; fixed for its life.
  const std::optional<platform::Url>& ffmpegURL() const { return ffmpegURL_; }
  const std::optional<platform::Url>& ffprobeURL() const { return ffprobeURL_; }
  bool isFFmpegAvailable() const { return ffmpegURL_.has_value(); }
  bool isFFprobeAvailable() const { return ffprobeURL_.has_value(); }

  // Set by the client; called on the main thread.
  std::function<void(double)> onTimeUpdate;
  std::function<void()> onPlaybackEnded;
  std::function<void(const std::string&)> onError;
  std::function<void(const std::vector<SubtitleTrack>&)> onExtractedSubtitles;

  // Plays the current item at the playback rate, from the start when it stands within 0.15 s of the end.
  void play();
  void pause();
  void togglePlayPause();
  // Clamps to 0 ... duration (no upper limit while the duration is 0), seeks with no tolerance when
  // exact and 0.25 s either side otherwise, and publishes and reports the target at once.
  void seek(double seconds, bool exact);
  void seekBy(double deltaSeconds);
  // Pauses and moves one frame; a player that cannot step seeks by one frame of the media's rate.
  void stepFrame(bool forward);
  // Clamps to 0.25 ... 4 and picks the pitch algorithm; a paused player only stores it.
  void setPlaybackRate(double rate);
  // Clamps to 0 ... 1; a volume above 0 unmutes.
  void setVolume(double volume);
  void setMuted(bool muted);
  void toggleMute();
  void enableAirPlayExternalPlayback();
  // Ends the current load and clears the item's state; the settings and callbacks stay.
  void stop();
  // The last call before the controller is released: observers removed, bridge and server shut down.
  void tearDown();

  // Opens an item: a new load generation, then the road the preflight picks (directly, through the live
  // bridge, or blocked with a diagnostic). Returns at once; failures are published, never thrown. A local
  // container that needs the bridge only gets a hint unless autoLiveBridge is set or the file is partial.
  // A player that opens local containers itself plays a complete local file directly whatever its
  // container (the preflight's report stays as it is); the bridge then serves partial and growing files
  // and, as the fallback, whatever that player fails to open.
  void load(const StrevioMediaItem& item, std::optional<double> resumeAt, bool autoPlay, bool autoLiveBridge);
  // Loads the current item again, auto-playing through the bridge when needed; nothing without one.
  void retryActiveLoad();
  // Hands the current item to the live bridge within the current load; nothing without an item.
  void startLiveStreamBridgeManually();
  // Asks the bridge to look for newly downloaded data of a growing file and returns what it found.
  asio::awaitable<PartialGrowthRefreshOutcome> refreshPartialMediaGrowth();

  // Publishes the clamped configuration; a first audible one after a load or bypass attaches the taps,
  // later ones reach the live taps, a bypassed one removes them. A player that runs the effects in its
  // own audio chain gets each configuration at once instead, for what plays now and later.
  void applyEqualizer(const AudioEqualizerConfig& config);
  // Switch the current item's embedded streams; the work continues on the main queue. An absent or
  // out-of-range subtitle index turns embedded subtitles off; an out-of-range audio index changes nothing.
  void selectEmbeddedAudioTrack(int64_t index);
  void selectEmbeddedSubtitleTrack(std::optional<int64_t> index);

  // The playable files in a local file's folder (itself included), in file-browser order; empty for a
  // remote address or a folder that cannot be listed.
  static std::vector<StrevioMediaItem> discoverSiblingMediaItems(const platform::Url& url);
  // The parsed subtitle files named after a local media file (Movie.srt, movie.en.srt, Movie_forced.ass
  // for Movie.mkv), in file-browser order; unreadable files are skipped.
  static std::vector<SubtitleTrack> discoverSidecarSubtitles(const platform::Url& url);

  // The PNG of the picture at the published position. Throws MediaPlaybackError::noActiveMedia without
  // an item and frameCaptureFailed when the frame cannot be made.
  asio::awaitable<std::vector<uint8_t>> captureFramePNG();

  // What a remux made: a file the player opens (the .m4a for an audio-only source) and the source's
  // text subtitle streams read back from their SRT copies, in stream order.
  struct RemuxResult {
    platform::Url mp4URL;
    std::vector<SubtitleTrack> extractedSubtitles;
  };
  // Converts a source the player cannot open with ffmpeg, into the per-user "StrevioRemux" work folder,
  // which keeps the outputs: audio to AAC M4A, else MP4 with the video copied when it fits and
  // re-encoded otherwise; a run that fails removes what it wrote. Throws ffmpegUnavailable, the file
  // system's error for the work folder, the process runner's launch error, or remuxFailed with the last
  // lines of ffmpeg's error output. Keeps no controller state.
  asio::awaitable<RemuxResult> remuxWithEmbeddedSubtitles(platform::Url sourceURL);
  asio::awaitable<platform::Url> remuxToPlayableMP4(platform::Url sourceURL);
  // True for an absent or blank codec and for the names MP4 carries as they are (h264, hevc, av1 and
  // their tags), compared after trimming and lower-casing.
  static bool canStreamCopyVideoCodecIntoMP4(const std::optional<std::string>& codec);

  // Lower-case extensions without the dot: what the player opens directly, and the containers that need
  // a remux or the live bridge (the set the preflight engine reads). Built once; they do not overlap.
  static const ExtensionSet& nativeSupportedExtensions();
  static const ExtensionSet& remuxCandidateExtensions();

 private:
  friend struct MediaPlaybackControllerTestAccess;

  // What observers and tasks hold weakly: it goes with the controller.
  struct Anchor {
    MediaPlaybackController* controller = nullptr;
  };

  // The text subtitle streams of the media; none when ffprobe cannot run, fails or says nothing readable.
  static asio::awaitable<std::vector<ProbedSubtitleStream>> probeTextSubtitleStreams(platform::Url executable,
                                                                                     platform::Url mediaURL);

  void installPlayerObservers();
  void installLiveBridgeCallbacks();
  void clearItemObservers();
  void handleTimeTick(double seconds);
  void handleTimeControlStatus(platform::PlayerTimeControlStatus status);
  void removeItemFromPlayer();

  // The load pipeline.
  void loadLocalFile(const StrevioMediaItem& item, const platform::Uuid& loadID, std::optional<double> resumeAt,
                     bool autoPlay, bool autoLiveBridge);
  void loadRemoteURL(const StrevioMediaItem& item, const platform::Uuid& loadID, std::optional<double> resumeAt,
                     bool autoPlay);
  void publishBlocked(const PartialMediaDiagnostic& diagnostic, MediaTechnicalInfo placeholder);
  void handToLiveBridge(const platform::Url& url, const platform::Uuid& loadID, PartialMediaBridgeReason reason,
                        const std::optional<PartialMediaPreflightReport>& report, std::optional<double> resumeAt,
                        bool autoPlay);
  void showUnsupportedContainer(const StrevioMediaItem& item, const platform::Uuid& loadID,
                                const PartialMediaPreflightReport& report);
  void attachNativeAVPlayerAsset(const platform::Url& url, const platform::Uuid& loadID, std::optional<double> resumeAt,
                                 bool autoPlay, bool isLiveBridgeStream);
  static asio::awaitable<void> inspectAfterAttach(std::weak_ptr<Anchor> weak, platform::Url url, platform::Uuid loadID,
                                                  bool isLiveBridgeStream, AudioEqualizerConfig config);
  void observe(platform::PlayerItem& item, const platform::Uuid& loadID, bool isLiveBridgeStream);
  void handleItemStatus(platform::PlayerItemStatus status, const std::optional<std::string>& errorText,
                        double itemDuration, bool isLiveBridgeStream);
  void handleItemFailure(const std::optional<std::string>& errorText, const platform::Uuid& loadID,
                         bool isLiveBridgeStream);
  void handleBridgeReady(const platform::Url& playlistURL, const PartialBridgeLiveStatus& status,
                         const std::optional<BridgeMediaProbe>& probe);
  void handleBridgeStatus(const PartialBridgeLiveStatus& status);
  void handleBridgeFailure(const PartialMediaDiagnostic& diagnostic);
  bool passesBridgeGate() const { return pendingBridgeLoadID_ && *pendingBridgeLoadID_ == activeLoadID_; }
  // The position a retry or a manual bridge start resumes from.
  std::optional<double> retryResumePosition() const;
  void log(tarn::TarnLogLevel level, std::string_view message) const;
  static std::string unsupportedContainerMessage(std::string_view ext, bool hasFFmpeg);

  // Equalizer and embedded tracks; both check the generation themselves.
  asio::awaitable<void> attachAudioTapIfNeeded(platform::Uuid loadID, AudioEqualizerConfig config);
  asio::awaitable<void> refreshEmbeddedMediaSelectionTracks(platform::Uuid loadID);
  void selectEmbeddedTrack(platform::PlayerMediaCharacteristic kind, std::optional<int64_t> index);
  // Reads the menus again on the main queue, for the load given.
  void scheduleTrackRefresh(const platform::Uuid& loadID);

  std::shared_ptr<platform::PlayerBackend> player_;
  platform::Published<std::optional<StrevioMediaItem>> currentItem_{std::nullopt};
  platform::Published<bool> isPlaying_{false};
  platform::Published<double> currentTime_{0};
  platform::Published<double> duration_{0};
  platform::Published<bool> isBuffering_{false};
  platform::Published<double> playbackRate_{1.0};
  platform::Published<double> volume_{0.85};
  platform::Published<bool> isMuted_{false};
  platform::Published<platform::Size> videoSize_{platform::Size{}};
  platform::Published<std::optional<MediaTechnicalInfo>> technicalInfo_{std::nullopt};
  platform::Published<std::vector<MediaTrackOption>> embeddedAudioTracks_{std::vector<MediaTrackOption>{}};
  platform::Published<std::vector<MediaTrackOption>> embeddedSubtitleTracks_{std::vector<MediaTrackOption>{}};
  platform::Published<AudioEqualizerConfig> equalizerConfig_{AudioEqualizerConfig::neutral()};
  platform::Published<bool> isEqualizerAvailable_{true};
  platform::Published<std::optional<std::string>> errorMessage_{std::nullopt};
  platform::Published<PartialBridgeState> partialBridgeState_{PartialBridgeState::idle()};
  platform::Published<std::optional<PartialMediaDiagnostic>> activeDiagnostic_{std::nullopt};
  platform::Published<std::optional<PartialMediaPreflightReport>> preflightReport_{std::nullopt};
  std::optional<platform::Url> ffmpegURL_;
  std::optional<platform::Url> ffprobeURL_;
  std::unique_ptr<MediaPlaybackControllerLiveBridge> liveBridge_;
  std::optional<platform::Published<PartialBridgeState>::Subscription> bridgeStateCancellable_;
  std::optional<platform::PlayerObservation> timeObserverToken_;
  // The current item's end-of-item and status observers.
  std::optional<platform::PlayerObservation> endOfItemObserver_;
  std::optional<platform::PlayerObservation> statusObservation_;
  std::optional<platform::PlayerObservation> selectionObservation_;
  std::optional<platform::PlayerObservation> timeControlObservation_;
  std::optional<platform::MainTask> inspectTask_;
  std::optional<platform::MainTask> audioTapAttachTask_;
  // One handle per audio track that carries the equalizer tap.
  std::vector<std::shared_ptr<AudioEqualizerTapHandle>> audioTapHandles_;
  // The load generation: asynchronous work of a load drops its result once this has changed.
  platform::Uuid activeLoadID_;
  std::optional<platform::Uuid> pendingBridgeLoadID_;
  std::optional<double> pendingBridgeResumeSeconds_;
  bool pendingBridgeAutoPlay_ = true;
  bool didAttemptFallbackBridgeForCurrentLoad_ = false;
  std::optional<double> lastRequestedResumeAt_;
  bool lastRequestedAutoPlay_ = true;
  std::shared_ptr<tarn::TarnAppLogger> logger_;
  std::shared_ptr<Anchor> anchor_;
  bool isTornDown_ = false;
};

}  // namespace strevio
