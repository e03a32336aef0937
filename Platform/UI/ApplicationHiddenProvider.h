#pragma once
// Whether the application is hidden. Observers hear when it becomes active, hides or unhides.
#include <functional>

#include "Platform/UI/ObserverList.h"

namespace platform::ui {

class ApplicationHiddenProvider {
 public:
  virtual ~ApplicationHiddenProvider() = default;
  virtual bool isHidden() const = 0;
  virtual ObserverToken addObserver(std::function<void()> handler) = 0;
  virtual void removeObserver(ObserverToken token) = 0;
};

}  // namespace platform::ui
