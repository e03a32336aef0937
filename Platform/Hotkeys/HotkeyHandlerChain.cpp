#include "Platform/Hotkeys/HotkeyHandlerChain.h"

#include <algorithm>

namespace platform {

GlobalHotkeyBackend::HandlerToken HotkeyHandlerChain::install(GlobalHotkeyBackend::Handler handler) {
  std::lock_guard lock(mutex_);
  const auto token = nextToken_++;
  handlers_.emplace_back(token, std::move(handler));
  return token;
}

void HotkeyHandlerChain::remove(GlobalHotkeyBackend::HandlerToken token) {
  std::lock_guard lock(mutex_);
  handlers_.erase(
      std::remove_if(handlers_.begin(), handlers_.end(), [&](const auto& entry) { return entry.first == token; }),
      handlers_.end());
}

bool HotkeyHandlerChain::dispatch(HotkeyIdentifier identifier) {
  // Held while handlers run, so removal waits for a running handler; recursive, so a handler may
  // install or remove handlers itself.
  std::lock_guard lock(mutex_);
  for (std::size_t i = handlers_.size(); i-- > 0;) {
    // Copied: the handler may remove itself.
    const GlobalHotkeyBackend::Handler handler = handlers_[i].second;
    if (handler(identifier)) return true;
    if (i > handlers_.size()) i = handlers_.size();
  }
  return false;
}

}  // namespace platform
