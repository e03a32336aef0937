/*
 * Keeps registrations and a record of posts under one mutex and hands deliveries to the main
 * queue. post() records the notification even when nobody observes its name, then queues one block
 * for each matching token. Each block finds its registration again and calls a copy of the
 * callback.
 */
#include "Platform/Notifications/FakeDistributedNotificationCenter.h"

#include <utility>

#include "Platform/Concurrency/MainQueue.h"

namespace platform {

DistributedNotificationCenter::ObserverToken FakeDistributedNotificationCenter::addObserver(std::string name,
                                                                                            Callback callback) {
  std::lock_guard lock(mutex_);
  const uint64_t token = nextToken_++;
  registrations_.emplace(token, Registration{std::move(name), std::move(callback)});
  return ObserverToken{token};
}

void FakeDistributedNotificationCenter::removeObserver(ObserverToken token) {
  std::lock_guard lock(mutex_);
  registrations_.erase(token.value);
}

void FakeDistributedNotificationCenter::post(std::string_view name, std::optional<std::string> object) {
  Notification notification{std::string(name), std::move(object)};
  // Only tokens leave the locked block, so an observer added after the scan does not get this
  // notification.
  std::vector<uint64_t> tokens;
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(notification);
    for (const auto& [token, registration] : registrations_)
      if (registration.name == name) tokens.push_back(token);
  }
  // Each observer is looked up again when its turn comes, so one removed meanwhile is not called.
  for (const uint64_t token : tokens) {
    // The block holds a plain this pointer, so the center must outlive the blocks it has queued.
    MainQueue::post([this, token, notification] {
      // Copied out so that the callback runs with mutex_ released and may itself add, remove or
      // post.
      Callback callback;
      {
        std::lock_guard lock(mutex_);
        const auto found = registrations_.find(token);
        if (found == registrations_.end()) return;
        callback = found->second.callback;
      }
      callback(notification);
    });
  }
}

std::vector<DistributedNotificationCenter::Notification> FakeDistributedNotificationCenter::posted() const {
  std::lock_guard lock(mutex_);
  return posted_;
}

std::size_t FakeDistributedNotificationCenter::observerCount(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& [token, registration] : registrations_)
    if (registration.name == name) ++count;
  return count;
}

}  // namespace platform
