#pragma once
// Tells when the displays go to sleep and wake: the handler receives true on sleep and false on wake.
#include <functional>

#include "Platform/UI/ObserverList.h"

namespace platform::ui {

class ScreenSleepProvider {
 public:
  virtual ~ScreenSleepProvider() = default;
  virtual ObserverToken addObserver(std::function<void(bool asleep)> handler) = 0;
  virtual void removeObserver(ObserverToken token) = 0;
};

}  // namespace platform::ui
