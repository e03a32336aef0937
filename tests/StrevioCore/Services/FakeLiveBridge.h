/*
 * Stands in for the live bridge by keeping state in a published value that the test drives
 * directly. Calls from the controller are stored or counted and move the state to a simple fixed
 * value. The state and the callbacks are separate channels, so a test that needs both has to
 * publish and fire, in the order it wants to exercise.
 */
#pragma once
// A live bridge for controller tests: it records what it is asked, publishes what the test says, and
// calls the controller's callbacks only when the test fires them.
#include <optional>
#include <string>
#include <vector>

#include "StrevioCore/Services/MediaPlaybackControllerLiveBridge.h"

namespace strevio::test {

class FakeLiveBridge final : public MediaPlaybackControllerLiveBridge {
 public:
  // Holds copies of the arguments, so a test can inspect them after the call has returned.
  struct Start {
    platform::Url sourceURL;
    PartialMediaBridgeReason reason;
    std::optional<PartialMediaPreflightReport> preflight;
  };

  // Without arguments the bridge reports ffmpeg as unavailable, as availability follows from
  // whether a URL was given.
  explicit FakeLiveBridge(std::optional<platform::Url> ffmpeg = std::nullopt,
                          std::optional<platform::Url> ffprobe = std::nullopt)
      : ffmpeg_(std::move(ffmpeg)), ffprobe_(std::move(ffprobe)) {}

  const PartialBridgeState& state() const override { return state_.value(); }
  platform::Published<PartialBridgeState>::Subscription subscribeToState(
      std::function<void(const PartialBridgeState&)> subscriber) override {
    return state_.subscribe(std::move(subscriber));
  }
  bool isFFmpegAvailable() const override { return ffmpeg_.has_value(); }
  const std::optional<platform::Url>& ffmpegURL() const override { return ffmpeg_; }
  const std::optional<platform::Url>& ffprobeURL() const override { return ffprobe_; }

  // The call is recorded first, so failed starts count too. With failInStart set, the failed state
  // is published before onFailed runs, and both happen before start() returns, so the controller
  // must cope with a callback inside its own call. Otherwise the state stays at preparing until
  // the test changes it.
  void start(const platform::Url& sourceURL, PartialMediaBridgeReason reason,
             const std::optional<PartialMediaPreflightReport>& preflight) override {
    starts.push_back(Start{sourceURL, reason, preflight});
    if (failInStart) {
      state_.set(PartialBridgeState::failed(*failInStart));
      if (onFailed) onFailed(*failInStart);
      return;
    }
    state_.set(PartialBridgeState::preparing(sourceURL.lastPathComponent(), "Probing", std::nullopt, false));
  }
  void stopSession() override {
    ++stopCount;
    state_.set(PartialBridgeState::idle());
  }
  void tearDown() override {
    ++tearDownCount;
    state_.set(PartialBridgeState::idle());
  }
  // Finishes without suspending and returns whatever outcome the test stored beforehand.
  asio::awaitable<PartialGrowthRefreshOutcome> checkForNewDownloadedDataNow() override {
    ++growthChecks;
    co_return growthOutcome;
  }

  // The test's controls.
  void publish(PartialBridgeState state) { state_.set(std::move(state)); }
  // Like the other fire methods, does nothing when no callback is set and leaves the published
  // state alone.
  void fireReady(const platform::Url& playlist, const PartialBridgeLiveStatus& status,
                 const std::optional<BridgeMediaProbe>& probe) {
    if (onReadyToPlay) onReadyToPlay(playlist, status, probe);
  }
  void fireStatus(const PartialBridgeLiveStatus& status) {
    if (onStatusUpdated) onStatusUpdated(status);
  }
  void fireSubtitles(const std::vector<SubtitleTrack>& tracks) {
    if (onExtractedSubtitles) onExtractedSubtitles(tracks);
  }
  void fireFailed(const PartialMediaDiagnostic& diagnostic) {
    if (onFailed) onFailed(diagnostic);
  }

  std::vector<Start> starts;
  int stopCount = 0;
  int tearDownCount = 0;
  int growthChecks = 0;
  // Stays in force for later starts until the test clears it.
  std::optional<PartialMediaDiagnostic> failInStart;
  PartialGrowthRefreshOutcome growthOutcome;

 private:
  std::optional<platform::Url> ffmpeg_;
  std::optional<platform::Url> ffprobe_;
  platform::Published<PartialBridgeState> state_{PartialBridgeState::idle()};
};

}  // namespace strevio::test
