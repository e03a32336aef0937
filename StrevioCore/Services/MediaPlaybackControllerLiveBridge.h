#pragma once
// What the playback controller uses of a live stream bridge: its published state, start, stop, tear-down,
// the growth check and the four callbacks. The controller's own bridge is a PartialMediaStreamBridge
// behind MediaPlaybackControllerStreamBridge; tests hand in a scripted one.
//
// Main thread: every call, and every callback, happens there.
#include <functional>
#include <optional>
#include <vector>

#include <asio.hpp>

#include "Platform/Concurrency/Published.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/PartialBridgeLiveStatus.h"
#include "StrevioCore/Engine/PartialBridgeState.h"
#include "StrevioCore/Engine/PartialMediaBridgeReason.h"
#include "StrevioCore/Engine/PartialMediaDiagnostic.h"
#include "StrevioCore/Engine/PartialMediaPreflightReport.h"
#include "StrevioCore/Models/BridgeMediaProbe.h"
#include "StrevioCore/Models/PartialGrowthRefreshOutcome.h"
#include "StrevioCore/Models/SubtitleTrack.h"

namespace strevio {

class MediaPlaybackControllerLiveBridge {
 public:
  using ReadyToPlayCallback = std::function<void(const platform::Url& playlistURL, const PartialBridgeLiveStatus&,
                                                 const std::optional<BridgeMediaProbe>&)>;
  using StatusUpdatedCallback = std::function<void(const PartialBridgeLiveStatus&)>;
  using ExtractedSubtitlesCallback = std::function<void(const std::vector<SubtitleTrack>&)>;
  using FailedCallback = std::function<void(const PartialMediaDiagnostic&)>;

  virtual ~MediaPlaybackControllerLiveBridge() = default;

  virtual const PartialBridgeState& state() const = 0;
  // The current state at once, then every assigned state.
  [[nodiscard]] virtual platform::Published<PartialBridgeState>::Subscription subscribeToState(
      std::function<void(const PartialBridgeState&)> subscriber) = 0;

  virtual bool isFFmpegAvailable() const = 0;
  virtual const std::optional<platform::Url>& ffmpegURL() const = 0;
  virtual const std::optional<platform::Url>& ffprobeURL() const = 0;

  // Replaces any running session; may call onFailed before it returns.
  virtual void start(const platform::Url& sourceURL, PartialMediaBridgeReason reason,
                     const std::optional<PartialMediaPreflightReport>& preflight) = 0;
  virtual void stopSession() = 0;
  virtual void tearDown() = 0;
  virtual asio::awaitable<PartialGrowthRefreshOutcome> checkForNewDownloadedDataNow() = 0;

  // Set once by the controller; called only for the current session.
  ReadyToPlayCallback onReadyToPlay;
  StatusUpdatedCallback onStatusUpdated;
  ExtractedSubtitlesCallback onExtractedSubtitles;
  FailedCallback onFailed;
};

}  // namespace strevio
