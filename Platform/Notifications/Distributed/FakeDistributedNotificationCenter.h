#pragma once
// The distributed centre within one process, for unit tests: a post is recorded and delivered to the
// observers of its name on the main queue, as the real centre does, without sockets.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Notifications/Distributed/DistributedNotificationCenter.h"

namespace platform {

class FakeDistributedNotificationCenter final : public DistributedNotificationCenter {
 public:
  ObserverToken addObserver(std::string name, Callback callback) override;
  void removeObserver(ObserverToken token) override;
  // False, delivering nothing, for a post over the frame size, as the real centre.
  bool post(std::string_view name, std::optional<std::string> object = std::nullopt) override;

  // Every post so far, in order.
  std::vector<Notification> posted() const;
  std::size_t observerCount(std::string_view name) const;

 private:
  struct Registration {
    std::string name;
    Callback callback;
  };
  // Shared with the deliveries queued on the main queue, which may outlive the centre.
  struct State {
    std::mutex mutex;
    uint64_t nextToken = 1;
    std::map<uint64_t, Registration> registrations;
    std::vector<Notification> posted;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform
