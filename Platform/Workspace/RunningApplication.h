#pragma once
// One application process of this user, as the workspace lists it.
#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

struct RunningApplication {
  pid_t processIdentifier = 0;
  // From the Info.plist of the bundle around the executable; absent outside a bundle.
  std::optional<std::string> bundleIdentifier;
  // The bundle's display name, else the process name; absent when neither is known.
  std::optional<std::string> localizedName;
  // The "<X>.app" folder the executable lies in, when it lies in one.
  std::optional<std::string> bundlePath;

  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

}  // namespace platform
