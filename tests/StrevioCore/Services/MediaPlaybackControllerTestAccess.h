/*
 * Static functions that read or overwrite the private fields of a controller passed in by
 * reference; the struct holds no state of its own. The setters write one field and run none of the
 * controller's own logic, so a test that needs a consistent state has to set the item, the
 * duration, the position and the player itself. The compiler lets this through only while the
 * controller names this exact struct, in this namespace, as a friend.
 */
#pragma once
// Reaches the controller's private state, so that transport can be tested with an item in place before
// the load pipeline that normally puts it there.
#include <optional>
#include <string>
#include <string_view>

#include "StrevioCore/Services/MediaPlaybackController.h"

namespace strevio {

struct MediaPlaybackControllerTestAccess {
  static void setCurrentItem(MediaPlaybackController& c, std::optional<StrevioMediaItem> item) {
    c.currentItem_.set(std::move(item));
  }
  static void setDuration(MediaPlaybackController& c, double seconds) { c.duration_.set(seconds); }
  static void setCurrentTime(MediaPlaybackController& c, double seconds) { c.currentTime_.set(seconds); }
  static void setTechnicalInfo(MediaPlaybackController& c, std::optional<MediaTechnicalInfo> info) {
    c.technicalInfo_.set(std::move(info));
  }
  static void setErrorMessage(MediaPlaybackController& c, std::optional<std::string> text) {
    c.errorMessage_.set(std::move(text));
  }
  static void setPartialBridgeState(MediaPlaybackController& c, PartialBridgeState state) {
    c.partialBridgeState_.set(std::move(state));
  }
  // Plain assignment with no set call: the pending load ID is an ordinary member, not one of the
  // published fields above.
  static void setPendingBridgeLoadID(MediaPlaybackController& c, std::optional<platform::Uuid> id) {
    c.pendingBridgeLoadID_ = id;
  }
  static void setEqualizerConfig(MediaPlaybackController& c, AudioEqualizerConfig config) {
    c.equalizerConfig_.set(std::move(config));
  }
  // Appends rather than replaces, and shares ownership of the handle with the caller. The position
  // in the list is the index that tapHandle takes.
  static void addTapHandle(MediaPlaybackController& c, std::shared_ptr<AudioEqualizerTapHandle> handle) {
    c.audioTapHandles_.push_back(std::move(handle));
  }

  // Returns a reference into the controller, so it follows later changes and dies with the
  // controller. Copy the ID first when comparing before and after a call.
  static const platform::Uuid& activeLoadID(const MediaPlaybackController& c) { return c.activeLoadID_; }
  static const std::optional<platform::Uuid>& pendingBridgeLoadID(const MediaPlaybackController& c) {
    return c.pendingBridgeLoadID_;
  }
  static const std::optional<double>& pendingBridgeResumeSeconds(const MediaPlaybackController& c) {
    return c.pendingBridgeResumeSeconds_;
  }
  static bool pendingBridgeAutoPlay(const MediaPlaybackController& c) { return c.pendingBridgeAutoPlay_; }
  static bool didAttemptFallbackBridge(const MediaPlaybackController& c) {
    return c.didAttemptFallbackBridgeForCurrentLoad_;
  }
  static const std::optional<double>& lastRequestedResumeAt(const MediaPlaybackController& c) {
    return c.lastRequestedResumeAt_;
  }
  static bool lastRequestedAutoPlay(const MediaPlaybackController& c) { return c.lastRequestedAutoPlay_; }
  // The bounds check in at throws for an index past the end. The returned pointer shares
  // ownership, so the handle outlives a list that is cleared later.
  static std::shared_ptr<AudioEqualizerTapHandle> tapHandle(const MediaPlaybackController& c, std::size_t i) {
    return c.audioTapHandles_.at(i);
  }
  static std::size_t tapHandleCount(const MediaPlaybackController& c) { return c.audioTapHandles_.size(); }
  static bool hasTimeObserverToken(const MediaPlaybackController& c) { return c.timeObserverToken_.has_value(); }
  static bool hasTimeControlObservation(const MediaPlaybackController& c) {
    return c.timeControlObservation_.has_value();
  }
  static bool hasBridgeStateMirror(const MediaPlaybackController& c) { return c.bridgeStateCancellable_.has_value(); }
  // Either observer alone makes this true, so a false result proves that both are gone.
  static bool hasItemObservers(const MediaPlaybackController& c) {
    return c.statusObservation_.has_value() || c.endOfItemObserver_.has_value();
  }
  // False means that neither the inspection nor the tap attachment holds a task.
  static bool hasTasks(const MediaPlaybackController& c) {
    return c.inspectTask_.has_value() || c.audioTapAttachTask_.has_value();
  }
  static std::string unsupportedContainerMessage(std::string_view ext, bool hasFFmpeg) {
    return MediaPlaybackController::unsupportedContainerMessage(ext, hasFFmpeg);
  }
  // Dereferences the pointer without a check, so the bridge must exist. It still does after
  // tearDown, where a test reads its state.
  static MediaPlaybackControllerLiveBridge& liveBridge(MediaPlaybackController& c) { return *c.liveBridge_; }
};

}  // namespace strevio
