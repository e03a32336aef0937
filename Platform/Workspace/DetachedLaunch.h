#pragma once
// Starting a program that outlives its caller's interest: no shell, /dev/null as its standard streams,
// no other descriptor of this process, default signal handling in a session of its own; it is reaped
// in the background.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::DetachedLaunch {

struct Options {
  // Look the program up on PATH (otherwise it is a path).
  bool searchPath = false;
  // Started in this folder when set.
  std::optional<std::string> workingDirectory;
};

// arguments[0] is the program name the child sees. The child's process identifier, or nullopt when it
// could not be started.
std::optional<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments,
                           const Options& options);

}  // namespace platform::DetachedLaunch
