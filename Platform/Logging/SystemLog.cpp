/*
 * Sends messages to syslog(3), or to a replacement sink when one is set. The sink is shared by all
 * SystemLog handles in the process and guarded by a mutex.
 */
#include "Platform/Logging/SystemLog.h"

#include <syslog.h>

#include <memory>
#include <mutex>
#include <utility>

namespace platform {
namespace {

struct SinkSlot {
  std::mutex lock;
  std::shared_ptr<const SystemLog::Sink> sink;
};

SinkSlot& sinkSlot() {
  static SinkSlot* slot = new SinkSlot();  // never destroyed: loggers may write during exit
  return *slot;
}

int priority(SystemLog::Type type) {
  switch (type) {
    case SystemLog::Type::debug:
      return LOG_DEBUG;
    case SystemLog::Type::info:
      return LOG_INFO;
    case SystemLog::Type::error:
      return LOG_ERR;
  }
  return LOG_INFO;
}

}  // namespace

SystemLog::SystemLog(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

// setlogmask(0) returns the current mask without changing it.
bool SystemLog::isEnabled(Type type) const { return (::setlogmask(0) & LOG_MASK(priority(type))) != 0; }

void SystemLog::log(Type type, std::string_view message) const {
  std::shared_ptr<const Sink> sink;
  {
    SinkSlot& slot = sinkSlot();
    std::lock_guard guard(slot.lock);
    // The sink is copied under the lock and called after it is released, so a sink may itself log
    // or call replaceSink without deadlock. A replaced sink can still receive a message already on
    // its way.
    sink = slot.sink;
  }
  if (sink) {
    (*sink)(*this, type, message);
    return;
  }
  const std::string line = subsystem_ + " " + category_ + ": " + std::string(message);
  ::syslog(LOG_USER | priority(type), "%s", line.c_str());
}

void SystemLog::replaceSink(Sink sink) {
  SinkSlot& slot = sinkSlot();
  std::lock_guard guard(slot.lock);
  slot.sink = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
}

}  // namespace platform
