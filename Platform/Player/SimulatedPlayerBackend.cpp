/*
 * Plays scripted items against a clock that only advance moves. A change of rate or item, or the
 * end of loading, works out the time-control status again from the rate and the item's own status.
 * While that status is playing, advance moves the position, calls the due time observers and then
 * handles the item's end. Items and observations hold only weak links back to the player, so
 * either side can go first.
 */
#include "Platform/Player/SimulatedPlayerBackend.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace platform {
namespace {

// Shortest round-trip text of a number, so that recorded lines compare exactly.
std::string number(double value) { return fmt::format("{}", value); }

}  // namespace

SimulatedPlayerBackend::SimulatedPlayerBackend()
    : anchor_(std::make_shared<SimulatedPlayerBackend*>(this)),
      timeObservers_(std::make_shared<std::vector<std::shared_ptr<TimeObserver>>>()) {}

// Replaces any earlier script for the same absolute URL text.
void SimulatedPlayerBackend::script(const Url& url, SimulatedPlayerItemScript script) {
  scripts_[url.absoluteString()] = std::move(script);
}

std::shared_ptr<PlayerItem> SimulatedPlayerBackend::makeItem(const Url& url, const ItemOptions& options) {
  record(fmt::format("makeItem({}, precise={})", url.absoluteString(), options.preferPreciseDurationAndTiming));
  const auto found = scripts_.find(url.absoluteString());
  // The script is copied, so registering another one later leaves items already made as they are.
  const SimulatedPlayerItemScript script = found == scripts_.end() ? SimulatedPlayerItemScript{} : found->second;
  std::weak_ptr<SimulatedPlayerBackend*> anchor = anchor_;
  auto item = std::make_shared<SimulatedPlayerItem>(url, script, [anchor](std::string line) {
    if (auto self = anchor.lock()) (*self)->record(std::move(line));
  });
  made_.push_back(item);
  return item;
}

// The rate survives the change of item: at rate 1, a new item that is still loading moves the
// player from playing to waiting.
void SimulatedPlayerBackend::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
  record(item ? "replaceCurrentItem(" + item->url().absoluteString() + ")" : std::string("replaceCurrentItem(none)"));
  // Only items of this player play here.
  current_ = std::dynamic_pointer_cast<SimulatedPlayerItem>(item);
  updateTimeControlStatus();
}

// Starts at once only if the item is ready; otherwise the rate is kept and the player waits.
void SimulatedPlayerBackend::playImmediately(float rate) {
  record("playImmediately(" + number(rate) + ")");
  rate_ = rate;
  updateTimeControlStatus();
}

void SimulatedPlayerBackend::pause() {
  record("pause()");
  rate_ = 0;
  updateTimeControlStatus();
}

void SimulatedPlayerBackend::setRate(float rate) {
  record("setRate(" + number(rate) + ")");
  rate_ = rate;
  updateTimeControlStatus();
}

// The request is recorded as given, even without an item, and only then clamped. On a 10 second
// item, 12 lands at 10 and -3 at 0; a length that is NaN or infinite sets no upper limit. The
// tolerances do not affect where it lands.
void SimulatedPlayerBackend::seek(double seconds, double toleranceBefore, double toleranceAfter) {
  record("seek(" + number(seconds) + ", " + number(toleranceBefore) + ", " + number(toleranceAfter) + ")");
  seeks_.push_back(Seek{seconds, toleranceBefore, toleranceAfter});
  if (!current_) return;
  double target = std::max(seconds, 0.0);
  const double length = current_->duration();
  if (std::isfinite(length)) target = std::min(target, length);
  current_->setCurrentTime(target);
}

void SimulatedPlayerBackend::setVolume(float volume) {
  // The float widens to double before it is printed: 0.5 reads "0.5", but 0.1f reads
  // "0.10000000149011612".
  record("setVolume(" + number(volume) + ")");
  volume_ = volume;
}

void SimulatedPlayerBackend::setMuted(bool muted) {
  record(fmt::format("setMuted({})", muted));
  muted_ = muted;
}

void SimulatedPlayerBackend::setAllowsExternalPlayback(bool allows) {
  record(fmt::format("setAllowsExternalPlayback({})", allows));
  allowsExternalPlayback_ = allows;
}

void SimulatedPlayerBackend::setAutomaticallyWaitsToMinimizeStalling(bool waits) {
  record(fmt::format("setAutomaticallyWaitsToMinimizeStalling({})", waits));
  waitsToMinimizeStalling_ = waits;
}

void SimulatedPlayerBackend::setActionAtItemEnd(PlayerActionAtItemEnd action) {
  record(action == PlayerActionAtItemEnd::pause ? "setActionAtItemEnd(pause)" : "setActionAtItemEnd(none)");
  actionAtItemEnd_ = action;
}

PlayerObservation SimulatedPlayerBackend::observeTimeControlStatus(std::function<void()> observer) {
  record("observeTimeControlStatus()");
  PlayerObservation inner = timeControlObservers_.add(std::move(observer));
  // The list's own observation is wrapped in a second one so that its removal is recorded too.
  // Copies of the closure share it through this pointer.
  auto shared = std::make_shared<PlayerObservation>(std::move(inner));
  std::weak_ptr<SimulatedPlayerBackend*> anchor = anchor_;
  return PlayerObservation([anchor, shared] {
    if (auto self = anchor.lock()) (*self)->record("removeTimeControlObserver()");
    shared->cancel();
  });
}

PlayerObservation SimulatedPlayerBackend::addPeriodicTimeObserver(double intervalSeconds,
                                                                  std::function<void(double)> observer) {
  record("addPeriodicTimeObserver(" + number(intervalSeconds) + ")");
  auto entry = std::make_shared<TimeObserver>();
  // Zero, negative and NaN intervals become 0.1, which also keeps the fmod in deliverTicks from
  // dividing by zero.
  entry->interval = intervalSeconds > 0 ? intervalSeconds : 0.1;
  entry->observer = std::move(observer);
  timeObservers_->push_back(entry);
  std::weak_ptr<std::vector<std::shared_ptr<TimeObserver>>> weakList = timeObservers_;
  std::weak_ptr<TimeObserver> weakEntry = entry;
  std::weak_ptr<SimulatedPlayerBackend*> anchor = anchor_;
  return PlayerObservation([weakList, weakEntry, anchor] {
    auto entry = weakEntry.lock();
    auto list = weakList.lock();
    if (!entry || !list) return;
    // A delivery under way may still hold this entry in its snapshot; the flag keeps it from being
    // called later in that round.
    entry->active = false;
    std::erase(*list, entry);
    if (auto self = anchor.lock()) (*self)->record("removeTimeObserver()");
  });
}

std::shared_ptr<SimulatedPlayerItem> SimulatedPlayerBackend::simulatedCurrentItem() const { return current_; }

void SimulatedPlayerBackend::finishLoadingCurrentItem() {
  if (!current_) return;
  current_->finishLoading();
  // The player does not observe its item's status, so it has to look again here. After a direct
  // setStatus on the item, the player's status stays as it was until the next such update.
  updateTimeControlStatus();
}

void SimulatedPlayerBackend::advance(double seconds) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative steps.
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  if (current_ && timeControlStatus_ == PlayerTimeControlStatus::playing) {
    const double length = current_->duration();
    // At rate 2, 3 seconds from position 5 give 11, which a 10 second item caps at 10 and counts
    // as reaching the end.
    double next = current_->currentTime() + rate_ * seconds;
    const bool reachesEnd = std::isfinite(length) && next >= length;
    if (reachesEnd) next = length;
    current_->setCurrentTime(next);
    // Observers are timed by the clock, not by the item: at rate 2 one second counts as one second
    // towards their intervals while the position moves by two.
    deliverTicks(seconds);
    // The pause comes before the end notice, so whoever hears the notice finds the player already
    // stopped. With the action none, the rate is left alone.
    if (reachesEnd) {
      if (actionAtItemEnd_ == PlayerActionAtItemEnd::pause) {
        rate_ = 0;
        updateTimeControlStatus();
      }
      current_->playToEnd();
    }
    return;
  }
  // A paused or waiting player still ticks, with the position unchanged.
  deliverTicks(seconds);
}

void SimulatedPlayerBackend::deliverTicks(double elapsed) {
  if (!current_) return;
  // Iterating over a copy lets an observer add or remove observers during the round; one added now
  // is first called in a later round.
  const auto snapshot = *timeObservers_;
  for (const auto& entry : snapshot) {
    if (!entry->active) continue;
    entry->accumulated += elapsed;
    // The small margin absorbs rounding: ten steps of 0.1 add up to just under 1 and would
    // otherwise miss an interval of 1. An observer is called at most once per advance, and the
    // remainder carries over: interval 0.5 with 1.2 elapsed gives one call and leaves 0.2.
    if (entry->accumulated + 1e-9 >= entry->interval) {
      entry->accumulated = std::fmod(entry->accumulated + 1e-9, entry->interval);
      entry->observer(current_->currentTime());
    }
  }
}

// Ignores the intervals and leaves the accumulated time alone; it also works without a current
// item.
void SimulatedPlayerBackend::deliverTimeTick(double seconds) {
  const auto snapshot = *timeObservers_;
  for (const auto& entry : snapshot) {
    if (entry->active) entry->observer(seconds);
  }
}

// The forced status lasts until the next play, pause, rate or item change or finished load works
// it out again. Forcing waiting also holds the position still during advance.
void SimulatedPlayerBackend::setTimeControlStatus(PlayerTimeControlStatus status) { changeTimeControlStatus(status); }

void SimulatedPlayerBackend::updateTimeControlStatus() {
  PlayerTimeControlStatus status = PlayerTimeControlStatus::paused;
  if (rate_ > 0) {
    status = current_ && current_->status() == PlayerItemStatus::readyToPlay
                 ? PlayerTimeControlStatus::playing
                 : PlayerTimeControlStatus::waitingToPlayAtSpecifiedRate;
  }
  changeTimeControlStatus(status);
}

void SimulatedPlayerBackend::changeTimeControlStatus(PlayerTimeControlStatus status) {
  if (status == timeControlStatus_) return;
  // Stored before the observers run, so they read the new status.
  timeControlStatus_ = status;
  timeControlObservers_.notify();
}

}  // namespace platform
