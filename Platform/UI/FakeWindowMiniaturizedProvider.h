/*
 * Keeps a set of miniaturized windows that a test edits, updating it before notifying so that a
 * handler calling isMiniaturized reads the new state.
 */
#pragma once
// Windows a test miniaturises and brings back; each change notifies the observers.
#include <set>

#include "Platform/UI/WindowMiniaturizedProvider.h"

namespace platform::ui {

class FakeWindowMiniaturizedProvider : public WindowMiniaturizedProvider {
 public:
  bool isMiniaturized(WindowId window) const override { return miniaturized_.contains(window); }
  ObserverToken addObserver(std::function<void()> handler) override { return observers_.add(std::move(handler)); }
  void removeObserver(ObserverToken token) override { observers_.remove(token); }

  void setMiniaturized(WindowId window, bool miniaturized) {
    if (miniaturized)
      miniaturized_.insert(window);
    else
      miniaturized_.erase(window);
    // Runs even if the set did not change. Handlers receive no window and must query the ones they
    // follow.
    observers_.notify();
  }
  std::size_t observerCount() const { return observers_.size(); }

 private:
  std::set<WindowId> miniaturized_;
  ObserverList<> observers_;
};

}  // namespace platform::ui
