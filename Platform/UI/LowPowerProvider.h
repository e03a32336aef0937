#pragma once
// Whether the system asks for low power use. Observers hear when the power state changes.
#include <functional>

#include "Platform/UI/ObserverList.h"

namespace platform::ui {

class LowPowerProvider {
 public:
  virtual ~LowPowerProvider() = default;
  virtual bool isLowPowerEnabled() const = 0;
  virtual ObserverToken addObserver(std::function<void()> handler) = 0;
  virtual void removeObserver(ObserverToken token) = 0;
};

}  // namespace platform::ui
