#pragma once
// A player for deterministic tests: items follow scripts registered per address, time moves only when
// the test advances the player's manual clock, and every call is recorded as one line of text
// ("playImmediately(2)", "seek(5, 0, 0)", "item.stepByCount(1)", ...), in call order.
//
// Observers are called synchronously: the time-control observer when the status changes, the periodic
// time observers when the clock advances past their interval or when the test delivers a tick.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Player/PlayerBackend.h"
#include "Platform/Player/PlayerObserverList.h"
#include "Platform/Player/SimulatedPlayerItem.h"
#include "Platform/Player/SimulatedPlayerItemScript.h"

namespace platform {

class SimulatedPlayerBackend final : public PlayerBackend {
 public:
  struct Seek {
    double seconds = 0;
    double toleranceBefore = 0;
    double toleranceAfter = 0;
    friend bool operator==(const Seek&, const Seek&) = default;
  };

  SimulatedPlayerBackend();
  SimulatedPlayerBackend(const SimulatedPlayerBackend&) = delete;
  SimulatedPlayerBackend& operator=(const SimulatedPlayerBackend&) = delete;

  // The script of items made for the address from now on; other addresses get the default script.
  void script(const Url& url, SimulatedPlayerItemScript script);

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
  void setAllowsExternalPlayback(bool allows) override;
  bool automaticallyWaitsToMinimizeStalling() const override { return waitsToMinimizeStalling_; }
  void setAutomaticallyWaitsToMinimizeStalling(bool waits) override;
  PlayerActionAtItemEnd actionAtItemEnd() const override { return actionAtItemEnd_; }
  void setActionAtItemEnd(PlayerActionAtItemEnd action) override;
  PlayerTimeControlStatus timeControlStatus() const override { return timeControlStatus_; }
  PlayerObservation observeTimeControlStatus(std::function<void()> observer) override;
  PlayerObservation addPeriodicTimeObserver(double intervalSeconds, std::function<void(double)> observer) override;

  // The test's controls.
  // The current item, as the simulated type; null without one.
  std::shared_ptr<SimulatedPlayerItem> simulatedCurrentItem() const;
  // Lets the current item finish loading (see SimulatedPlayerItem::finishLoading); a player asked to
  // play then plays.
  void finishLoadingCurrentItem();
  // Moves the manual clock: a playing item's position moves by rate × seconds up to its end, the
  // periodic observers are called for each interval that passes, and at the end the item plays to its end
  // (the player pausing there when its action at the end is pause).
  void advance(double seconds);
  // Calls the periodic time observers now with the given position, as the player would at a tick.
  void deliverTimeTick(double seconds);
  // Sets the time-control status as the player would (waiting for data, say) and tells the observer.
  void setTimeControlStatus(PlayerTimeControlStatus status);

  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  const std::vector<Seek>& seeks() const { return seeks_; }
  std::size_t periodicObserverCount() const { return timeObservers_->size(); }
  std::size_t timeControlObserverCount() const { return timeControlObservers_.size(); }
  // Every item this player made, oldest first.
  const std::vector<std::shared_ptr<SimulatedPlayerItem>>& madeItems() const { return made_; }

 private:
  struct TimeObserver {
    double interval = 0.1;
    double accumulated = 0;
    std::function<void(double)> observer;
    bool active = true;
  };

  void record(std::string line) { calls_.push_back(std::move(line)); }
  void updateTimeControlStatus();
  void changeTimeControlStatus(PlayerTimeControlStatus status);
  void deliverTicks(double elapsed);

  // Observations and items may outlive the player; they reach it through this while it lives.
  std::shared_ptr<SimulatedPlayerBackend*> anchor_;
  std::map<std::string, SimulatedPlayerItemScript> scripts_;
  std::shared_ptr<SimulatedPlayerItem> current_;
  std::vector<std::shared_ptr<SimulatedPlayerItem>> made_;
  std::vector<std::string> calls_;
  std::vector<Seek> seeks_;
  float rate_ = 0;
  float volume_ = 1;
  bool muted_ = false;
  bool allowsExternalPlayback_ = true;
  bool waitsToMinimizeStalling_ = true;
  PlayerActionAtItemEnd actionAtItemEnd_ = PlayerActionAtItemEnd::pause;
  PlayerTimeControlStatus timeControlStatus_ = PlayerTimeControlStatus::paused;
  PlayerObserverList<> timeControlObservers_;
  // Shared with the observations, which may outlive the player.
  std::shared_ptr<std::vector<std::shared_ptr<TimeObserver>>> timeObservers_;
};

}  // namespace platform
