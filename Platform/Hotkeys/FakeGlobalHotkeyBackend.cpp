/*
 * Keeps registrations in a map and turns a simulated press into a call down the handler chain, on
 * the calling thread. One mutex guards the map, the refused keys and the unregister count, and the
 * queries return copies taken under it.
 */
#include "Platform/Hotkeys/FakeGlobalHotkeyBackend.h"

namespace platform {

std::optional<GlobalHotkeyBackend::Registration> FakeGlobalHotkeyBackend::registerHotkey(uint32_t keyCode,
                                                                                         uint32_t modifiers,
                                                                                         HotkeyIdentifier identifier) {
  std::lock_guard lock(mutex_);
  if (refused_.count({keyCode, modifiers})) return std::nullopt;
  const Registration registration = next_++;
  registrations_.emplace(registration, Registered{keyCode, modifiers, identifier});
  return registration;
}

void FakeGlobalHotkeyBackend::unregisterHotkey(Registration registration) {
  std::lock_guard lock(mutex_);
  // Counted even when the registration is unknown or already gone.
  ++unregisterCalls_;
  registrations_.erase(registration);
}

void FakeGlobalHotkeyBackend::refuse(uint32_t keyCode, uint32_t modifiers) {
  std::lock_guard lock(mutex_);
  refused_.insert({keyCode, modifiers});
}

bool FakeGlobalHotkeyBackend::press(uint32_t keyCode, uint32_t modifiers) {
  std::optional<HotkeyIdentifier> identifier;
  {
    std::lock_guard lock(mutex_);
    // The loop does not stop at a match: when a key is registered twice, the highest registration
    // number wins.
    for (const auto& [registration, entry] : registrations_) {
      if (entry.keyCode == keyCode && entry.modifiers == modifiers) identifier = entry.identifier;
    }
  }
  // Dispatched after the lock is released: a handler may register or unregister keys, and this
  // mutex is not recursive.
  return identifier && chain_.dispatch(*identifier);
}

std::map<GlobalHotkeyBackend::Registration, FakeGlobalHotkeyBackend::Registered>
FakeGlobalHotkeyBackend::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

int FakeGlobalHotkeyBackend::unregisterCalls() const {
  std::lock_guard lock(mutex_);
  return unregisterCalls_;
}

}  // namespace platform
