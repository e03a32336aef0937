#pragma once
// Notifications between the processes of one user: post a name with an optional text object; every
// observer of that name, in every process of the user (the poster's own included), gets it. Handlers
// run on the main queue (MainQueue), never on the thread that received the notification. Posting never
// blocks the caller and never throws; a post that cannot be sent (over the frame size, or the queue
// full) is dropped, logged and reported by post() returning false.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class DistributedNotificationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DistributedNotificationCenter {
 public:
  struct Notification {
    std::string name;
    std::optional<std::string> object;
  };
  using Callback = std::function<void(const Notification&)>;

  // Identifies one registration; the default value identifies none.
  struct ObserverToken {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(const ObserverToken&, const ObserverToken&) = default;
  };

  virtual ~DistributedNotificationCenter() = default;

  // The process-wide centre over the user's rendezvous folder (SocketDistributedNotificationCenter),
  // unless a test installed another one with setDefaultCenter.
  static DistributedNotificationCenter& defaultCenter();
  // Replaces the process-wide centre (nullptr restores the real one); for tests. The caller keeps the
  // centre alive while it is installed.
  static void setDefaultCenter(DistributedNotificationCenter* center);

  // Throws DistributedNotificationError when the centre cannot listen (for example the rendezvous
  // folder is refused).
  virtual ObserverToken addObserver(std::string name, Callback callback) = 0;
  // Unknown or already removed tokens are ignored. A removed observer gets no further calls.
  virtual void removeObserver(ObserverToken token) = 0;
  // True when the post was queued for sending.
  virtual bool post(std::string_view name, std::optional<std::string> object = std::nullopt) = 0;
};

}  // namespace platform
