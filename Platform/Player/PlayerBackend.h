#pragma once
// The media player the playback controller drives: one current item at a time, played at a rate,
// paused, sought with tolerances, with volume, mute, an external-playback flag, periodic position
// reports and the time-control status (paused, waiting, playing). Implemented on libmpv for real
// playback and by a simulated player for tests.
//
// Main thread: every call happens there, and so does every observer call, except that the time-control
// observer may be called on any thread and must only read the status and hand it on.
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Player/PlayerActionAtItemEnd.h"
#include "Platform/Player/PlayerAudioEffects.h"
#include "Platform/Player/PlayerItem.h"
#include "Platform/Player/PlayerObservation.h"
#include "Platform/Player/PlayerTimeControlStatus.h"
#include "Platform/Url/Url.h"

namespace platform {

class PlayerBackend {
 public:
  struct ItemOptions {
    // Ask for an exact duration and exact seeking even when it costs time to open.
    bool preferPreciseDurationAndTiming = false;
  };

  virtual ~PlayerBackend() = default;

  // A new item for the address; it starts opening when it becomes the current item.
  virtual std::shared_ptr<PlayerItem> makeItem(const Url& url, const ItemOptions& options) = 0;
  virtual std::shared_ptr<PlayerItem> currentItem() const = 0;
  // Replaces the current item (null: none). The rate is kept: a playing player plays the new item.
  virtual void replaceCurrentItem(std::shared_ptr<PlayerItem> item) = 0;

  // Plays at the rate at once, without waiting for data to build up first.
  virtual void playImmediately(float rate) = 0;
  virtual void pause() = 0;
  // 0 while paused.
  virtual float rate() const = 0;
  // A rate above 0 plays, 0 pauses.
  virtual void setRate(float rate) = 0;
  // Seeks the current item; the tolerances (seconds) allow landing that far before or after the target,
  // so that the player may stop at a nearby key frame. Does not wait for the seek to finish.
  virtual void seek(double seconds, double toleranceBefore, double toleranceAfter) = 0;

  virtual float volume() const = 0;
  virtual void setVolume(float volume) = 0;
  virtual bool isMuted() const = 0;
  virtual void setMuted(bool muted) = 0;
  virtual bool allowsExternalPlayback() const = 0;
  virtual void setAllowsExternalPlayback(bool allows) = 0;
  virtual bool automaticallyWaitsToMinimizeStalling() const = 0;
  virtual void setAutomaticallyWaitsToMinimizeStalling(bool waits) = 0;
  virtual PlayerActionAtItemEnd actionAtItemEnd() const = 0;
  virtual void setActionAtItemEnd(PlayerActionAtItemEnd action) = 0;

  virtual PlayerTimeControlStatus timeControlStatus() const = 0;
  // Called after each change of the time-control status (never for the status at registration).
  [[nodiscard]] virtual PlayerObservation observeTimeControlStatus(std::function<void()> observer) = 0;
  // Called about every interval seconds while the player plays, and once when playback starts or stops,
  // with the current item's position in seconds (which may be negative or not finite), on the main queue.
  // A player may also call it when the position of a paused item moves (a frame step, a finished seek).
  [[nodiscard]] virtual PlayerObservation addPeriodicTimeObserver(double intervalSeconds,
                                                                  std::function<void(double)> observer) = 0;

  // True when the player opens complete local files of every container its demuxers know by itself,
  // with all their streams and chapters; a file it then fails to open ends as a failed item.
  virtual bool opensLocalContainersItself() const { return false; }
  // True when the player runs audio effects in its own audio chain (for items that host no processing
  // taps); setAudioEffects then applies them to what plays now and later, or removes them (nullopt),
  // and returns false when the chain cannot be built, in which case no effect is heard.
  virtual bool appliesAudioEffects() const { return false; }
  virtual bool setAudioEffects(const std::optional<PlayerAudioEffects>& /*effects*/) { return false; }
};

}  // namespace platform
