#pragma once
// Observing and posting the suite's distributed notifications without letting an unusable centre
// (a rendezvous folder that is refused, no socket) escape as an exception: the buses promise that
// nothing they do throws. A failure is a log line and an empty token.
#include <string>

#include "Platform/Notifications/Distributed/DistributedNotificationCenter.h"

namespace tarn::TarnSuiteNotifications {

// The token, or an empty one (logged) when the centre cannot listen.
platform::DistributedNotificationCenter::ObserverToken observe(
    platform::DistributedNotificationCenter& center, std::string name,
    platform::DistributedNotificationCenter::Callback callback);

}  // namespace tarn::TarnSuiteNotifications
