#pragma once
// What the running application says about itself: the names by which the suite's identity of the
// process is found. `running()` reads the main bundle and the process; tests pass their own.
#include <optional>
#include <string>

namespace tarn {

struct TarnAppInformation {
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> displayName;  // CFBundleDisplayName
  std::optional<std::string> name;         // CFBundleName
  std::string processName;

  static TarnAppInformation running();
};

}  // namespace tarn
