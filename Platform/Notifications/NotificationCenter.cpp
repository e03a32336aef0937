#include "Platform/Notifications/NotificationCenter.h"

#include <utility>
#include <vector>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter();  // never destroyed: observers may post at exit
  return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name, Callback callback) {
  auto registration = std::make_shared<Registration>();
  registration->name = std::move(name);
  registration->callback = std::move(callback);
  std::lock_guard lock(mutex_);
  const uint64_t token = nextToken_++;
  registrations_.emplace(token, std::move(registration));
  return ObserverToken{token};
}

void NotificationCenter::removeObserver(ObserverToken token) {
  std::shared_ptr<Registration> removed;
  {
    std::lock_guard lock(mutex_);
    auto it = registrations_.find(token.value);
    if (it == registrations_.end()) return;
    it->second->removed = true;
    removed = std::move(it->second);
    registrations_.erase(it);
  }
  // The callback is destroyed here, outside the lock, unless a delivery still holds it.
}

void NotificationCenter::post(std::string_view name, std::any object) {
  std::vector<std::shared_ptr<Registration>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [token, registration] : registrations_) {
      if (registration->name == name) targets.push_back(registration);
    }
  }
  if (targets.empty()) return;
  const Notification notification{std::string(name), std::move(object)};
  // Callbacks run without the lock so that they may add, remove or post; the snapshot keeps each
  // callback alive while it runs even when it removes itself.
  for (const auto& registration : targets) {
    {
      std::lock_guard lock(mutex_);
      if (registration->removed) continue;
    }
    if (registration->callback) registration->callback(notification);
  }
}

std::size_t NotificationCenter::observerCount(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& [token, registration] : registrations_) {
    if (registration->name == name) ++count;
  }
  return count;
}

}  // namespace platform
