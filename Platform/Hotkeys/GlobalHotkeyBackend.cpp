/*
 * Picks the backend for the process on first use: the X11 one if a display opens, otherwise one
 * whose registrations fail while its handlers can still be installed and removed.
 */
#include "Platform/Hotkeys/GlobalHotkeyBackend.h"

#include "Platform/Hotkeys/HotkeyHandlerChain.h"
#include "Platform/Hotkeys/X11GlobalHotkeyBackend.h"

namespace platform {
namespace {

// Without a display there is nothing to grab keys on: every key is refused.
class NoDisplayHotkeyBackend final : public GlobalHotkeyBackend {
 public:
  std::optional<Registration> registerHotkey(uint32_t, uint32_t, HotkeyIdentifier) override { return std::nullopt; }
  void unregisterHotkey(Registration) override {}
  HandlerToken installHandler(Handler handler) override { return chain_.install(std::move(handler)); }
  void removeHandler(HandlerToken token) override { chain_.remove(token); }

 private:
  HotkeyHandlerChain chain_;
};

}  // namespace

std::shared_ptr<GlobalHotkeyBackend> GlobalHotkeyBackend::system() {
  // Initialised once, even with concurrent first callers, so a failed open is not tried again.
  static const std::shared_ptr<GlobalHotkeyBackend> backend = []() -> std::shared_ptr<GlobalHotkeyBackend> {
    if (auto x11 = X11GlobalHotkeyBackend::open()) return x11;
    return std::make_shared<NoDisplayHotkeyBackend>();
  }();
  return backend;
}

}  // namespace platform
