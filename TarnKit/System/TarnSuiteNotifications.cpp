/*
 * Registers observers on a notification centre and turns a std::exception thrown by the
 * registration into an error log line and a default-constructed token, so callers need no try
 * block.
 */
#include "TarnKit/System/TarnSuiteNotifications.h"

#include <exception>
#include <utility>

#include "Platform/Logging/SystemLog.h"

namespace tarn::TarnSuiteNotifications {

namespace {

const platform::SystemLog& log() {
  // Built on the first call, so a run without a failed registration never creates it.
  static const platform::SystemLog instance("com.veyra.suite", "notifications");
  return instance;
}

}  // namespace

platform::DistributedNotificationCenter::ObserverToken observe(
    platform::DistributedNotificationCenter& center, std::string name,
    platform::DistributedNotificationCenter::Callback callback) {
  try {
    return center.addObserver(name, std::move(callback));
  } catch (const std::exception& error) {
    log().log(platform::SystemLog::Type::error, "Can't observe " + name + ": " + error.what());
    return {};
  }
}

}  // namespace tarn::TarnSuiteNotifications
