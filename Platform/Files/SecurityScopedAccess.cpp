/*
 * A mutex-guarded table maps each path to its starts still open. An entry exists only while its
 * count is above zero: the last stop erases it, and a stop for an unknown path changes nothing.
 */
#include "Platform/Files/SecurityScopedAccess.h"

#include <map>
#include <mutex>

namespace platform::SecurityScopedAccess {
namespace {

std::mutex& mutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, int>& counts() {
  static std::map<std::string, int> table;
  return table;
}

}  // namespace

bool start(const std::string& path) {
  std::lock_guard lock(mutex());
  ++counts()[path];
  return true;
}

void stop(const std::string& path) {
  std::lock_guard lock(mutex());
  auto it = counts().find(path);
  if (it == counts().end()) return;
  if (--it->second <= 0) counts().erase(it);
}

int activeCount(const std::string& path) {
  std::lock_guard lock(mutex());
  auto it = counts().find(path);
  return it == counts().end() ? 0 : it->second;
}

}  // namespace platform::SecurityScopedAccess
