/*
 * Connects one owned PartialMediaStreamBridge to the callbacks of the controller's bridge
 * interface. The constructor builds the bridge and installs four forwarding lambdas on it. The
 * lambdas hold this object's address, so the object has to stay where it was constructed.
 */
#include "StrevioCore/Services/MediaPlaybackControllerStreamBridge.h"

#include <utility>

namespace strevio {

MediaPlaybackControllerStreamBridge::MediaPlaybackControllerStreamBridge(std::optional<platform::Url> ffmpegURL,
                                                                         std::optional<platform::Url> ffprobeURL,
                                                                         PartialMediaStreamBridge::Options options)
    : bridge_(
          std::make_unique<PartialMediaStreamBridge>(std::move(ffmpegURL), std::move(ffprobeURL), std::move(options))) {
  // The bridge lives exactly as long as this object, so its callbacks may reach it directly.
  bridge_->onReadyToPlay = [this](const platform::Url& playlistURL, const PartialBridgeLiveStatus& status,
                                  const std::optional<BridgeMediaProbe>& probe) {
    // The outer callback is looked up when the event fires, so it may be set or replaced after
    // construction. An event that arrives while it is empty is dropped, not queued.
    if (onReadyToPlay) onReadyToPlay(playlistURL, status, probe);
  };
  bridge_->onStatusUpdated = [this](const PartialBridgeLiveStatus& status) {
    if (onStatusUpdated) onStatusUpdated(status);
  };
  bridge_->onExtractedSubtitles = [this](const std::vector<SubtitleTrack>& tracks) {
    if (onExtractedSubtitles) onExtractedSubtitles(tracks);
  };
  bridge_->onFailed = [this](const PartialMediaDiagnostic& diagnostic) {
    if (onFailed) onFailed(diagnostic);
  };
}

}  // namespace strevio
