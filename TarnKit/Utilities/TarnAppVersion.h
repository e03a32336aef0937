#pragma once
// The running application's version as the interface and the logs show it.
#include <optional>
#include <string>

#include "TarnKit/Utilities/TarnSemVer.h"

namespace platform {
class Bundle;
}

namespace tarn {

struct TarnAppVersion {
  std::string shortVersion;  // "1.2.0"
  std::string buildNumber;   // "120"

  // CFBundleShortVersionString and CFBundleVersion of the bundle, trimmed; a missing, non-text or
  // blank value takes its fallback, which is used as given.
  static TarnAppVersion current(const platform::Bundle& bundle, const std::string& fallbackVersion,
                                const std::string& fallbackBuild);

  // "v1.2.0".
  std::string tag() const;
  // "v1.2.0 (120)".
  std::string detailedDisplay() const;
  // Absent when the short version is not a plain MAJOR.MINOR.PATCH.
  std::optional<TarnSemVer> semVer() const;

  friend bool operator==(const TarnAppVersion&, const TarnAppVersion&) = default;
};

}  // namespace tarn
