/*
 * Connects key presses reported by the backend to the actions registered for them. One backend
 * handler serves the whole manager: it recognises a press by its signature, posts the id to the
 * main queue and answers without waiting for the action. hotKeyRefs_ and the shared handler map
 * are keyed by the same id and must be changed together.
 */
#include "TarnKit/System/TarnGlobalHotkeyManager.h"

#include <limits>

#include "Platform/Concurrency/MainQueue.h"

namespace tarn {

TarnGlobalHotkeyManager::TarnGlobalHotkeyManager(std::shared_ptr<platform::GlobalHotkeyBackend> backend,
                                                 uint32_t firstID)
    : backend_(std::move(backend)), nextID_(firstID) {
  std::weak_ptr<Actions> weakActions = actions_;
  eventHandlerRef_ = backend_->installHandler([weakActions](platform::HotkeyIdentifier identifier) {
    // Keys other code of the application registered pass on untouched.
    if (identifier.signature != signature) return false;
    platform::MainQueue::post([weakActions, id = identifier.id] {
      // The lookup happens when the posted press runs, not when it arrives, so a key unregistered
      // in between does nothing. The locked pointer also keeps the map alive if the action
      // destroys the manager.
      auto actions = weakActions.lock();
      if (!actions) return;
      auto it = actions->handlers.find(id);
      if (it == actions->handlers.end()) return;
      // Copied: the action may unregister itself.
      const std::function<void()> action = it->second;
      action();
    });
    return true;
  });
}

TarnGlobalHotkeyManager::~TarnGlobalHotkeyManager() {
  unregisterAll();
  backend_->removeHandler(eventHandlerRef_);
}

std::optional<uint32_t> TarnGlobalHotkeyManager::registerHotkey(const TarnHotkeyDescriptor& descriptor,
                                                                std::function<void()> action) {
  // nextID_ has 64 bits so that it can step past the last id: after 4294967295 it holds 4294967296
  // and stops here instead of wrapping to 0.
  if (nextID_ > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  const auto id = static_cast<uint32_t>(nextID_++);
  auto registration = backend_->registerHotkey(descriptor.keyCode, descriptor.carbonModifiers, {signature, id});
  if (!registration) return std::nullopt;
  hotKeyRefs_.emplace(id, *registration);
  actions_->handlers.insert_or_assign(id, std::move(action));
  return id;
}

void TarnGlobalHotkeyManager::unregister(uint32_t id) {
  if (auto it = hotKeyRefs_.find(id); it != hotKeyRefs_.end()) {
    backend_->unregisterHotkey(it->second);
    hotKeyRefs_.erase(it);
  }
  actions_->handlers.erase(id);
}

void TarnGlobalHotkeyManager::unregisterAll() {
  for (const auto& [id, registration] : hotKeyRefs_) backend_->unregisterHotkey(registration);
  hotKeyRefs_.clear();
  actions_->handlers.clear();
}

}  // namespace tarn
