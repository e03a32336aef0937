#include "Platform/Notifications/Distributed/DistributedNotificationCenter.h"

#include <atomic>

#include "Platform/Notifications/Distributed/SocketDistributedNotificationCenter.h"

namespace platform {

namespace {
std::atomic<DistributedNotificationCenter*> installedCenter{nullptr};
}  // namespace

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
  if (DistributedNotificationCenter* installed = installedCenter.load()) return *installed;
  // Never destroyed: observers may still be removed while other statics are torn down.
  static auto* real = new SocketDistributedNotificationCenter(SocketDistributedNotificationCenter::rendezvousLocation());
  return *real;
}

void DistributedNotificationCenter::setDefaultCenter(DistributedNotificationCenter* center) {
  installedCenter.store(center);
}

}  // namespace platform
