#pragma once
// System-wide shortcuts for the suite's applications: each registration is tagged with the kit's
// signature "TARN" and an id of its own, presses reach the action registered for them, and actions run
// on the main queue after the press has been answered. Used on the main thread.
//
// Destroying the manager unregisters its keys and removes its handler, so no press reaches it
// afterwards. Ids grow from the first one and are never reused: when the last 32-bit id has been
// handed out, further registrations are refused.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Platform/Hotkeys/GlobalHotkeyBackend.h"
#include "TarnKit/System/TarnHotkeyDescriptor.h"

namespace tarn {

class TarnGlobalHotkeyManager {
 public:
  // 'TARN' packed as a four-character code.
  static constexpr uint32_t signature = (uint32_t('T') << 24) | (uint32_t('A') << 16) | (uint32_t('R') << 8) | 'N';

  // The desktop's hot keys; firstID is 1 except in tests that start near the end of the id space.
  explicit TarnGlobalHotkeyManager(
      std::shared_ptr<platform::GlobalHotkeyBackend> backend = platform::GlobalHotkeyBackend::system(),
      uint32_t firstID = 1);
  ~TarnGlobalHotkeyManager();
  TarnGlobalHotkeyManager(const TarnGlobalHotkeyManager&) = delete;
  TarnGlobalHotkeyManager& operator=(const TarnGlobalHotkeyManager&) = delete;

  // The id of the registration, or nullopt when the desktop refused the key (its id is spent then).
  std::optional<uint32_t> registerHotkey(const TarnHotkeyDescriptor& descriptor, std::function<void()> action);
  void unregister(uint32_t id);
  void unregisterAll();

 private:
  // What presses posted to the main queue look up; they hold it weakly, so a press that arrives after
  // the manager is gone runs nothing.
  struct Actions {
    std::map<uint32_t, std::function<void()>> handlers;
  };

  std::shared_ptr<platform::GlobalHotkeyBackend> backend_;
  uint64_t nextID_;
  std::map<uint32_t, platform::GlobalHotkeyBackend::Registration> hotKeyRefs_;
  std::shared_ptr<Actions> actions_ = std::make_shared<Actions>();
  platform::GlobalHotkeyBackend::HandlerToken eventHandlerRef_ = 0;
};

}  // namespace tarn
