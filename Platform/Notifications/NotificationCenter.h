#pragma once
// An in-process notification center: observers register for a notification name with a callback, and
// post() calls every observer of that name synchronously on the posting thread, in registration order.
// All members are thread safe. An observer may remove itself (or others) or post from inside its
// callback; removal only stops deliveries that have not started yet.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

struct Notification {
  std::string name;
  // Empty when the poster passed no object.
  std::any object;

  // The object as T, or nullptr when it holds something else (or nothing).
  template <typename T>
  const T* objectAs() const {
    return std::any_cast<T>(&object);
  }
};

class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;

  // Identifies one registration; the default value identifies none.
  struct ObserverToken {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(const ObserverToken&, const ObserverToken&) = default;
  };

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process-wide center.
  static NotificationCenter& defaultCenter();

  ObserverToken addObserver(std::string name, Callback callback);
  // Unknown or already removed tokens are ignored.
  void removeObserver(ObserverToken token);

  void post(std::string_view name, std::any object = {});
  // Keeps a text object as std::string rather than as a pointer.
  void post(std::string_view name, const char* object) { post(name, std::any(std::string(object))); }

  // Number of registered observers of a name (for diagnostics and tests).
  std::size_t observerCount(std::string_view name) const;

 private:
  struct Registration {
    std::string name;
    Callback callback;
    bool removed = false;  // guarded by mutex_
  };

  mutable std::mutex mutex_;
  uint64_t nextToken_ = 1;
  // Token order is registration order.
  std::map<uint64_t, std::shared_ptr<Registration>> registrations_;
};

}  // namespace platform
