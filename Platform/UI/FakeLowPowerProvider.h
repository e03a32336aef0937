#pragma once
// A power state a test sets; each change notifies the observers.
#include "Platform/UI/LowPowerProvider.h"

namespace platform::ui {

class FakeLowPowerProvider : public LowPowerProvider {
 public:
  bool isLowPowerEnabled() const override { return enabled_; }
  ObserverToken addObserver(std::function<void()> handler) override { return observers_.add(std::move(handler)); }
  void removeObserver(ObserverToken token) override { observers_.remove(token); }

  void setLowPowerEnabled(bool enabled) {
    enabled_ = enabled;
    observers_.notify();
  }
  std::size_t observerCount() const { return observers_.size(); }

 private:
  bool enabled_ = false;
  ObserverList<> observers_;
};

}  // namespace platform::ui
