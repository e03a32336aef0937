/*
 * Holds one process-wide host pointer without owning it, so a host must be uninstalled before its
 * destruction.
 */
#include "Platform/Shell/WindowHost.h"

namespace platform::shell {

namespace {
WindowHost* installedHost = nullptr;
}

WindowHost* WindowHost::current() { return installedHost; }

WindowHost* WindowHost::install(WindowHost* host) {
  WindowHost* earlier = installedHost;
  installedHost = host;
  return earlier;
}

}  // namespace platform::shell
