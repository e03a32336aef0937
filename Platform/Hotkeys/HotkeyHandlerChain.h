#pragma once
// The handlers a hotkey backend calls, newest first, shared by the backends. Safe from any thread; a
// handler is never called after removal returns, unless removal comes from inside that very call.
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Hotkeys/GlobalHotkeyBackend.h"

namespace platform {

class HotkeyHandlerChain {
 public:
  GlobalHotkeyBackend::HandlerToken install(GlobalHotkeyBackend::Handler handler);
  void remove(GlobalHotkeyBackend::HandlerToken token);
  // True when a handler took the press.
  bool dispatch(HotkeyIdentifier identifier);

 private:
  std::recursive_mutex mutex_;
  GlobalHotkeyBackend::HandlerToken nextToken_ = 1;
  std::vector<std::pair<GlobalHotkeyBackend::HandlerToken, GlobalHotkeyBackend::Handler>> handlers_;
};

}  // namespace platform
