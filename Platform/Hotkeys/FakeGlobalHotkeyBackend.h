#pragma once
// A desktop for tests: registrations are recorded, a key can be made to be refused, and presses are
// delivered by the test on its own thread, standing for the main queue.
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "Platform/Hotkeys/GlobalHotkeyBackend.h"
#include "Platform/Hotkeys/HotkeyHandlerChain.h"

namespace platform {

class FakeGlobalHotkeyBackend final : public GlobalHotkeyBackend {
 public:
  struct Registered {
    uint32_t keyCode;
    uint32_t modifiers;
    HotkeyIdentifier identifier;
  };

  std::optional<Registration> registerHotkey(uint32_t keyCode, uint32_t modifiers,
                                             HotkeyIdentifier identifier) override;
  void unregisterHotkey(Registration registration) override;
  HandlerToken installHandler(Handler handler) override { return chain_.install(std::move(handler)); }
  void removeHandler(HandlerToken token) override { chain_.remove(token); }

  // Keys (code, modifiers) the desktop refuses.
  void refuse(uint32_t keyCode, uint32_t modifiers);
  // A press of a registered key: its identifier goes to the handlers. False when no registration has
  // the key or no handler took it.
  bool press(uint32_t keyCode, uint32_t modifiers);
  // A press carrying any identifier, as other code of the application would register.
  bool deliver(HotkeyIdentifier identifier) { return chain_.dispatch(identifier); }
  std::map<Registration, Registered> registrations() const;
  int unregisterCalls() const;

 private:
  mutable std::mutex mutex_;
  Registration next_ = 1;
  std::map<Registration, Registered> registrations_;
  std::set<std::pair<uint32_t, uint32_t>> refused_;
  int unregisterCalls_ = 0;
  HotkeyHandlerChain chain_;
};

}  // namespace platform
