/*
 * Hands a target to xdg-open through DetachedLaunch, once the environment shows a graphical
 * session.
 */
#include "Platform/Workspace/Workspace.h"

#include <cstdlib>

#include "Platform/Workspace/DetachedLaunch.h"

namespace platform::Workspace {
namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool hasGraphicalSession() { return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"); }

bool open(const std::string& target) {
  if (!hasGraphicalSession() || target.empty() || target.front() == '-') return false;

  // True means only that the opener started; whether it could open the target is not reported
  // back.
  return DetachedLaunch::spawn("xdg-open", {"xdg-open", target}, {.searchPath = true, .workingDirectory = std::nullopt})
      .has_value();
}

}  // namespace platform::Workspace
