#pragma once
// Whether a window is miniaturised into the dock. Observers hear when any window miniaturises or comes back.
#include <functional>

#include "Platform/UI/ObserverList.h"
#include "Platform/UI/WindowId.h"

namespace platform::ui {

class WindowMiniaturizedProvider {
 public:
  virtual ~WindowMiniaturizedProvider() = default;
  virtual bool isMiniaturized(WindowId window) const = 0;
  virtual ObserverToken addObserver(std::function<void()> handler) = 0;
  virtual void removeObserver(ObserverToken token) = 0;
};

}  // namespace platform::ui
