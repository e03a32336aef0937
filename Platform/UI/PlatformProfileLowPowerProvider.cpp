/*
 * Polls a profile file and tells observers when its low-power reading differs from the last one
 * kept. Adding an observer starts a chain of ticks, each of which refreshes and then schedules a
 * copy of itself. The provider and its ticks meet in the shared State, whose watching flag stops a
 * second chain from starting.
 */
#include "Platform/UI/PlatformProfileLowPowerProvider.h"

#include <fstream>
#include <iterator>

namespace platform::ui {

PlatformProfileLowPowerProvider::PlatformProfileLowPowerProvider(std::string path,
                                                                 std::shared_ptr<DelayedScheduler> scheduler,
                                                                 double interval)
    : state_(std::make_shared<State>()), scheduler_(std::move(scheduler)), interval_(interval > 0 ? interval : 1) {
  state_->path = std::move(path);
  // This first reading is the baseline, so the first refresh notifies only if the profile has
  // changed since construction.
  state_->enabled = read(state_->path);
}

bool PlatformProfileLowPowerProvider::isLowPowerProfile(const std::string& contents) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t begin = 0, end = contents.size();
  while (begin < end && space(contents[begin])) ++begin;
  while (end > begin && space(contents[end - 1])) --end;
  // The whole trimmed range must match: "low-power\n" does, "low-power-x" does not, and blank
  // contents leave an empty range that does not.
  return contents.compare(begin, end - begin, "low-power") == 0;
}

bool PlatformProfileLowPowerProvider::read(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  // A profile name is a short word; a larger file is not a profile.
  std::string contents(64, '\0');
  in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
  // A file shorter than the buffer ends the read early; cutting to the count read drops the
  // padding zeros, which would spoil the comparison.
  contents.resize(static_cast<std::size_t>(in.gcount()));
  return isLowPowerProfile(contents);
}

void PlatformProfileLowPowerProvider::refresh(State& state) {
  const bool now = read(state.path);
  if (now == state.enabled) return;
  // Stored before notifying, so a handler that calls refresh() does not announce the same change
  // again.
  state.enabled = now;
  state.observers.notify();
}

ObserverToken PlatformProfileLowPowerProvider::addObserver(std::function<void()> handler) {
  const ObserverToken token = state_->observers.add(std::move(handler));
  watch();
  return token;
}

// One chain of refreshes at a time, while there are observers; it stops at the first tick without any.
void PlatformProfileLowPowerProvider::watch() {
  if (!scheduler_ || state_->watching) return;
  state_->watching = true;
  struct Tick {
    std::weak_ptr<State> state;
    std::weak_ptr<DelayedScheduler> scheduler;
    double interval;
    void operator()() const {
      // Holding the state for the whole tick keeps it valid even if a handler destroys the
      // provider.
      const auto held = state.lock();
      if (!held) return;
      if (held->observers.size() == 0) {
        held->watching = false;
        return;
      }
      refresh(*held);
      // Observers are counted again because handlers may have removed themselves during the
      // refresh; clearing the flag lets a later addObserver() start a new chain.
      if (const auto next = scheduler.lock(); next && held->observers.size() > 0)
        next->schedule(interval, *this);
      else
        held->watching = false;
    }
  };
  scheduler_->schedule(interval_, Tick{state_, scheduler_, interval_});
}

}  // namespace platform::ui
