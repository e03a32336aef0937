/*
 * Delivers notifications inside one process: a post is checked against the frame format, recorded,
 * and queued as one main-queue task for each observer its name has at that moment. Registrations
 * and recorded posts sit in one state block under its mutex, so posting and observing may come
 * from different threads.
 */
#include "Platform/Notifications/Distributed/FakeDistributedNotificationCenter.h"

#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Notifications/Distributed/DistributedNotificationFrame.h"

namespace platform {

DistributedNotificationCenter::ObserverToken FakeDistributedNotificationCenter::addObserver(std::string name,
                                                                                            Callback callback) {
  std::lock_guard lock(state_->mutex);
  // Tokens start at 1 and go up, so the default token matches no registration and the map keeps
  // observers in the order they were added.
  const uint64_t token = state_->nextToken++;
  state_->registrations.emplace(token, Registration{std::move(name), std::move(callback)});
  return ObserverToken{token};
}

void FakeDistributedNotificationCenter::removeObserver(ObserverToken token) {
  std::lock_guard lock(state_->mutex);
  state_->registrations.erase(token.value);
}

bool FakeDistributedNotificationCenter::post(std::string_view name, std::optional<std::string> object) {
  // What the real centre could not send is not delivered here either.
  if (!DistributedNotificationFrame{std::string(name), object}.encoded()) return false;
  Notification notification{std::string(name), std::move(object)};
  std::vector<uint64_t> tokens;
  {
    std::lock_guard lock(state_->mutex);
    state_->posted.push_back(notification);
    for (const auto& [token, registration] : state_->registrations)
      if (registration.name == name) tokens.push_back(token);
  }
  // Each observer is looked up again when its turn comes, so one removed meanwhile is not called.
  for (const uint64_t token : tokens) {
    // The weak pointer lets a task that runs after the centre is destroyed find no state and
    // return.
    MainQueue::post([weak = std::weak_ptr<State>(state_), token, notification] {
      const auto state = weak.lock();
      if (!state) return;
      Callback callback;
      {
        std::lock_guard lock(state->mutex);
        const auto found = state->registrations.find(token);
        if (found == state->registrations.end()) return;
        // The callback is copied here and called after the mutex is released, so it may itself
        // post or remove observers without deadlock.
        callback = found->second.callback;
      }
      callback(notification);
    });
  }
  return true;
}

std::vector<DistributedNotificationCenter::Notification> FakeDistributedNotificationCenter::posted() const {
  std::lock_guard lock(state_->mutex);
  return state_->posted;
}

std::size_t FakeDistributedNotificationCenter::observerCount(std::string_view name) const {
  std::lock_guard lock(state_->mutex);
  std::size_t count = 0;
  for (const auto& [token, registration] : state_->registrations)
    if (registration.name == name) ++count;
  return count;
}

}  // namespace platform
