#pragma once
// One media item as a player plays it: its opening status, length, position, frame stepping, the pitch
// algorithm used at other rates, the audio mix, the alternative audio and subtitle streams, and the
// notifications of status changes and of playing to the end. Items are made by a PlayerBackend and only
// play in the backend that made them.
//
// Main thread: every call, and every observer call, happens there.
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Audio/AudioAssetTrack.h"
#include "Platform/Audio/AudioMix.h"
#include "Platform/Player/PlayerItemStatus.h"
#include "Platform/Player/PlayerMediaCharacteristic.h"
#include "Platform/Player/PlayerMediaSelectionGroup.h"
#include "Platform/Player/PlayerObservation.h"
#include "Platform/Player/PlayerObserverList.h"
#include "Platform/Player/PlayerPitchAlgorithm.h"
#include "Platform/Url/Url.h"

namespace platform {

class PlayerItem {
 public:
  virtual ~PlayerItem() = default;
  PlayerItem(const PlayerItem&) = delete;
  PlayerItem& operator=(const PlayerItem&) = delete;

  const Url& url() const { return url_; }

  PlayerItemStatus status() const { return status_; }
  // Why the item failed, when the backend said; absent otherwise.
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  // Seconds; NaN while not known, infinity for a live stream without an end.
  double duration() const { return duration_; }
  // The position in seconds; NaN while the item has none.
  virtual double currentTime() const = 0;

  virtual bool canStepForward() const = 0;
  virtual bool canStepBackward() const = 0;
  // Moves the given number of frames (negative: backwards) when the item can step that way.
  virtual void stepByCount(int frames) = 0;

  PlayerPitchAlgorithm audioTimePitchAlgorithm() const { return pitchAlgorithm_; }
  virtual void setAudioTimePitchAlgorithm(PlayerPitchAlgorithm algorithm) { pitchAlgorithm_ = algorithm; }

  // False when the backend's audio path cannot run processing taps: an audio mix given to such an item
  // is kept but not heard, so callers build none for it.
  virtual bool hostsAudioProcessingTaps() const = 0;
  const std::optional<AudioMix>& audioMix() const { return audioMix_; }
  virtual void setAudioMix(std::optional<AudioMix> mix) { audioMix_ = std::move(mix); }

  // The audio tracks an audio mix can address. Throws PlayerError when they cannot be loaded.
  virtual std::vector<AudioAssetTrack> audioTracks() const = 0;
  // The group of alternatives of one kind; absent when the item has none. Throws PlayerError when it
  // cannot be loaded.
  virtual std::optional<PlayerMediaSelectionGroup> mediaSelectionGroup(PlayerMediaCharacteristic kind) const = 0;
  // The position of the chosen option in its group; absent when none is chosen.
  virtual std::optional<std::size_t> selectedMediaOption(PlayerMediaCharacteristic kind) const = 0;
  // Chooses an option by its position, or none (subtitles off).
  virtual void selectMediaOption(PlayerMediaCharacteristic kind, std::optional<std::size_t> option) = 0;

  // Called after each change of status (never for the status at registration).
  [[nodiscard]] PlayerObservation observeStatus(std::function<void()> observer) {
    return statusObservers_.add(std::move(observer));
  }
  // Called each time the item plays to its end.
  [[nodiscard]] PlayerObservation observeDidPlayToEnd(std::function<void()> observer) {
    return endObservers_.add(std::move(observer));
  }
  // Called when the groups of alternatives or their selection may have changed: a player that learns
  // the streams only while it opens the media tells it here (after the status becomes ready to play).
  [[nodiscard]] PlayerObservation observeMediaSelectionChange(std::function<void()> observer) {
    return selectionObservers_.add(std::move(observer));
  }

 protected:
  explicit PlayerItem(Url url) : url_(std::move(url)) {}

  // For the backend: records a status and tells the observers when it changed.
  void updateStatus(PlayerItemStatus status, std::optional<std::string> errorMessage = std::nullopt) {
    if (status == status_ && errorMessage == errorMessage_) return;
    status_ = status;
    errorMessage_ = std::move(errorMessage);
    statusObservers_.notify();
  }
  void updateDuration(double seconds) { duration_ = seconds; }
  void notifyDidPlayToEnd() { endObservers_.notify(); }
  void notifyMediaSelectionChange() { selectionObservers_.notify(); }

 private:
  Url url_;
  PlayerItemStatus status_ = PlayerItemStatus::unknown;
  std::optional<std::string> errorMessage_;
  double duration_ = std::numeric_limits<double>::quiet_NaN();
  PlayerPitchAlgorithm pitchAlgorithm_ = PlayerPitchAlgorithm::spectral;
  std::optional<AudioMix> audioMix_;
  PlayerObserverList<> statusObservers_;
  PlayerObserverList<> endObservers_;
  PlayerObserverList<> selectionObservers_;
};

}  // namespace platform
