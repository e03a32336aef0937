/*
 * Implements the controller's live bridge interface by delegation: state, subscriptions, tool URLs
 * and session calls all go to one owned bridge, and no second copy of its state is kept here.
 */
#pragma once
// The controller's live bridge: a PartialMediaStreamBridge whose callbacks are passed on to the
// callbacks of the controller's bridge interface.
#include <memory>
#include <optional>

#include "StrevioCore/Services/MediaPlaybackControllerLiveBridge.h"
#include "StrevioCore/Services/PartialMediaStreamBridge.h"

namespace strevio {

class MediaPlaybackControllerStreamBridge final : public MediaPlaybackControllerLiveBridge {
 public:
  MediaPlaybackControllerStreamBridge(std::optional<platform::Url> ffmpegURL, std::optional<platform::Url> ffprobeURL,
                                      PartialMediaStreamBridge::Options options);

  const PartialBridgeState& state() const override { return bridge_->state(); }
  platform::Published<PartialBridgeState>::Subscription subscribeToState(
      std::function<void(const PartialBridgeState&)> subscriber) override {
    return bridge_->subscribeToState(std::move(subscriber));
  }
  bool isFFmpegAvailable() const override { return bridge_->isFFmpegAvailable(); }
  const std::optional<platform::Url>& ffmpegURL() const override { return bridge_->ffmpegURL(); }
  const std::optional<platform::Url>& ffprobeURL() const override { return bridge_->ffprobeURL(); }
  void start(const platform::Url& sourceURL, PartialMediaBridgeReason reason,
             const std::optional<PartialMediaPreflightReport>& preflight) override {
    bridge_->start(sourceURL, reason, preflight);
  }
  void stopSession() override { bridge_->stopSession(); }
  void tearDown() override { bridge_->tearDown(); }
  asio::awaitable<PartialGrowthRefreshOutcome> checkForNewDownloadedDataNow() override {
    return bridge_->checkForNewDownloadedDataNow();
  }

  // Gives access to the concrete bridge for what the interface does not offer. Assigning its four
  // callbacks through this reference would replace the forwarding set up by the constructor.
  PartialMediaStreamBridge& bridge() { return *bridge_; }

 private:
  // Set by the constructor and never reassigned in this class, so the methods above use it without
  // a null check. References they return come from the bridge.
  std::unique_ptr<PartialMediaStreamBridge> bridge_;
};

}  // namespace strevio
