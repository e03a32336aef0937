/*
 * Reads the monotonic steady clock as fractional seconds, so intervals are unaffected by
 * wall-clock changes.
 */
#include "Platform/Shell/ShellClock.h"

#include <chrono>

namespace platform::shell {

double SteadyShellClock::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform::shell
