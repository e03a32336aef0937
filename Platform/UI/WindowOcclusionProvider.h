#pragma once
// Whether a window is visible (ordered in) and whether its occlusion state holds the visible flag (some of it
// can be seen). Observers hear of any window's occlusion change and of any window becoming key or main; they
// look again at the window they care about.
#include <functional>

#include "Platform/UI/ObserverList.h"
#include "Platform/UI/WindowId.h"

namespace platform::ui {

class WindowOcclusionProvider {
 public:
  virtual ~WindowOcclusionProvider() = default;
  virtual bool isVisible(WindowId window) const = 0;
  virtual bool isOcclusionVisible(WindowId window) const = 0;
  virtual ObserverToken addObserver(std::function<void()> handler) = 0;
  virtual void removeObserver(ObserverToken token) = 0;
};

}  // namespace platform::ui
