#pragma once
// Starting and stopping access to a file outside the sandbox. Linux has no such sandbox: every start
// succeeds, and the starts not yet stopped are counted per path, so callers can be checked for
// balanced use.
#include <string>

namespace platform::SecurityScopedAccess {

bool start(const std::string& path);
void stop(const std::string& path);
// Starts minus stops for the path (never below 0).
int activeCount(const std::string& path);

}  // namespace platform::SecurityScopedAccess
