/*
 * Reports sleep and wake to observers on a test's command, holding no sleep state of its own.
 */
#pragma once
// Displays a test puts to sleep and wakes.
#include "Platform/UI/ScreenSleepProvider.h"

namespace platform::ui {

class FakeScreenSleepProvider : public ScreenSleepProvider {
 public:
  ObserverToken addObserver(std::function<void(bool)> handler) override { return observers_.add(std::move(handler)); }
  void removeObserver(ObserverToken token) override { observers_.remove(token); }

  // True stands for sleep and false for wake; a repeated call notifies again.
  void sleep() { observers_.notify(true); }
  void wake() { observers_.notify(false); }
  std::size_t observerCount() const { return observers_.size(); }

 private:
  ObserverList<bool> observers_;
};

}  // namespace platform::ui
