#pragma once
// Windows whose visibility and occlusion a test sets; unknown windows are visible and not occluded. Each change
// notifies the observers, as do key and main changes.
#include <set>

#include "Platform/UI/WindowOcclusionProvider.h"

namespace platform::ui {

class FakeWindowOcclusionProvider : public WindowOcclusionProvider {
 public:
  bool isVisible(WindowId window) const override { return !hidden_.contains(window); }
  bool isOcclusionVisible(WindowId window) const override { return !occluded_.contains(window); }
  ObserverToken addObserver(std::function<void()> handler) override { return observers_.add(std::move(handler)); }
  void removeObserver(ObserverToken token) override { observers_.remove(token); }

  void setVisible(WindowId window, bool visible) {
    if (visible)
      hidden_.erase(window);
    else
      hidden_.insert(window);
    observers_.notify();
  }
  void setOccluded(WindowId window, bool occluded) {
    if (occluded)
      occluded_.insert(window);
    else
      occluded_.erase(window);
    observers_.notify();
  }
  void postKeyOrMainChange() { observers_.notify(); }
  std::size_t observerCount() const { return observers_.size(); }

 private:
  std::set<WindowId> hidden_, occluded_;
  ObserverList<> observers_;
};

}  // namespace platform::ui
