#pragma once
// The player on libmpv: real files and the live bridge's HLS streams. mpv runs its own threads; its
// events are drained on the main queue (mpv's wakeup callback posts the drain), so item statuses,
// time-control changes and end-of-item notifications reach observers there. The periodic time observers
// are timers on the main queue. Once the backend is destroyed no callback of it runs.
//
// mpv reads no configuration, scripts or key bindings of the user's, loads no sidecar files of its own,
// and keeps a file open at its end (paused on the last frame), which is the player's action at the
// item end. Only file, http and https addresses are loaded; mpv's internal protocols never are.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Player/MpvPlayerItem.h"
#include "Platform/Player/MpvSession.h"
#include "Platform/Player/PlayerBackend.h"
#include "Platform/Player/PlayerObserverList.h"

namespace platform {

class MpvPlayerBackend final : public PlayerBackend {
 public:
  struct Options {
    Options(std::string video = "", std::string audio = "",
            std::vector<std::pair<std::string, std::string>> options = {})
        : videoOutput(std::move(video)), audioOutput(std::move(audio)), outputOptions(std::move(options)) {}
    // mpv's video and audio outputs ("null" in tests); empty for mpv's own choice, the desktop's.
    std::string videoOutput;
    std::string audioOutput;
    // Options of those outputs, by mpv's names (the file that "pcm" writes, say).
    std::vector<std::pair<std::string, std::string>> outputOptions;
  };

  MpvPlayerBackend();
  explicit MpvPlayerBackend(Options options);
  ~MpvPlayerBackend() override;
  MpvPlayerBackend(const MpvPlayerBackend&) = delete;
  MpvPlayerBackend& operator=(const MpvPlayerBackend&) = delete;

  // False when libmpv could not be started here; every item then fails with startupError().
  bool isRunning() const { return session_->handle != nullptr; }
  const std::string& startupError() const { return startupError_; }

  std::shared_ptr<PlayerItem> makeItem(const Url& url, const ItemOptions& options) override;
  std::shared_ptr<PlayerItem> currentItem() const override { return current_; }
  void replaceCurrentItem(std::shared_ptr<PlayerItem> item) override;
  void playImmediately(float rate) override;
  void pause() override;
  float rate() const override { return rate_; }
  void setRate(float rate) override;
  void seek(double seconds, double toleranceBefore, double toleranceAfter) override;
  float volume() const override { return volume_; }
  void setVolume(float volume) override;
  bool isMuted() const override { return muted_; }
  void setMuted(bool muted) override;
  bool allowsExternalPlayback() const override { return allowsExternalPlayback_; }
  void setAllowsExternalPlayback(bool allows) override { allowsExternalPlayback_ = allows; }
  bool automaticallyWaitsToMinimizeStalling() const override { return waitsToMinimizeStalling_; }
  void setAutomaticallyWaitsToMinimizeStalling(bool waits) override { waitsToMinimizeStalling_ = waits; }
  PlayerActionAtItemEnd actionAtItemEnd() const override { return PlayerActionAtItemEnd::pause; }
  // mpv always keeps the file open at its end.
  void setActionAtItemEnd(PlayerActionAtItemEnd) override {}
  PlayerTimeControlStatus timeControlStatus() const override { return timeControlStatus_; }
  PlayerObservation observeTimeControlStatus(std::function<void()> observer) override;
  PlayerObservation addPeriodicTimeObserver(double intervalSeconds, std::function<void(double)> observer) override;
  // mpv demuxes local files of every container FFmpeg knows, with all their tracks and chapters.
  bool opensLocalContainersItself() const override { return true; }
  // Through mpv's audio filter chain (FFmpeg's filters), for every item from now on.
  bool appliesAudioEffects() const override { return true; }
  bool setAudioEffects(const std::optional<PlayerAudioEffects>& effects) override;

 private:
  struct Anchor {
    MpvPlayerBackend* backend = nullptr;
  };
  struct WakeupContext;
  struct TimeObserver;

  static void onWakeup(void* context);
  void drainEvents();
  void handleFileLoaded();
  void handleEndFile(int reason, int error, std::int64_t entryID);
  void handlePropertyChange(const char* name, bool flag, std::optional<double> number);
  void updateTimeControlStatus();
  void notifyTimeObservers(double position);
  void reportPausedPositionIfMoved();
  void applySeek(double seconds, bool exact);
  void setFlag(const char* name, bool value);
  void setDouble(const char* name, double value);
  static void scheduleTick(const std::shared_ptr<TimeObserver>& observer);

  std::shared_ptr<MpvSession> session_;
  std::shared_ptr<Anchor> anchor_;
  std::unique_ptr<WakeupContext> wakeup_;
  std::string startupError_;
  std::shared_ptr<MpvPlayerItem> current_;
  // The entry mpv started last: file-loaded belongs to it.
  std::optional<std::int64_t> startedEntryID_;
  float rate_ = 0;
  float requestedSpeed_ = 1;
  float volume_ = 1;
  bool muted_ = false;
  bool allowsExternalPlayback_ = true;
  bool waitsToMinimizeStalling_ = true;
  bool pausedForCache_ = false;
  // The position last reported to the time observers; a paused item that leaves it is reported again.
  std::optional<double> lastReportedPosition_;
  PlayerTimeControlStatus timeControlStatus_ = PlayerTimeControlStatus::paused;
  PlayerObserverList<> timeControlObservers_;
  std::vector<std::shared_ptr<TimeObserver>> timeObservers_;
};

}  // namespace platform
