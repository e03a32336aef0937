#pragma once
// Hot keys on an X11 display: each key is grabbed on the root window (also with Caps Lock and Num Lock
// on, which would otherwise keep the grab from matching); a thread of the backend's own waits for
// presses and hands them to the handlers on the main queue. Command maps to Super (Mod4), option to
// Alt (Mod1). A key the server refuses (another client holds the grab) is not registered.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Hotkeys/GlobalHotkeyBackend.h"
#include "Platform/Hotkeys/HotkeyHandlerChain.h"

namespace platform {

class X11GlobalHotkeyBackend final : public GlobalHotkeyBackend {
 public:
  // nullptr when the display cannot be opened; an empty name means $DISPLAY.
  static std::shared_ptr<X11GlobalHotkeyBackend> open(const std::string& displayName = "");
  ~X11GlobalHotkeyBackend() override;

  std::optional<Registration> registerHotkey(uint32_t keyCode, uint32_t modifiers,
                                             HotkeyIdentifier identifier) override;
  void unregisterHotkey(Registration registration) override;
  HandlerToken installHandler(Handler handler) override { return chain_->install(std::move(handler)); }
  void removeHandler(HandlerToken token) override { chain_->remove(token); }

  // The X key symbol of a virtual key code; 0 for a code without one.
  static unsigned long keySymbol(uint32_t keyCode);
  // The X modifier mask of modifier flags; nullopt when a flag has no X modifier.
  static std::optional<unsigned int> modifierMask(uint32_t modifiers);

  struct Display;

 private:
  X11GlobalHotkeyBackend() = default;
  void run();

  struct Grab {
    unsigned int keycode;
    unsigned int mask;
    HotkeyIdentifier identifier;
  };

  Display* display_ = nullptr;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::mutex mutex_;
  Registration next_ = 1;
  std::map<Registration, Grab> grabs_;
  // Shared with presses already posted to the main queue, which may run after the backend is gone.
  std::shared_ptr<HotkeyHandlerChain> chain_ = std::make_shared<HotkeyHandlerChain>();
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace platform
