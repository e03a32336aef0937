#pragma once
// Which application opens one media format by default, as the desktop answered when it was asked.
#include <optional>
#include <string>

#include "StrevioCore/Models/MediaFormatSpec.h"

namespace strevio {

struct DefaultAppFormatStatus {
  MediaFormatSpec spec;
  std::string resolvedUTI;
  bool isStrevioDefault = false;
  std::optional<std::string> currentHandlerName;
  std::optional<std::string> currentHandlerBundleID;

  // A status is identified by its format's extension.
  const std::string& id() const { return spec.ext(); }
  friend bool operator==(const DefaultAppFormatStatus&, const DefaultAppFormatStatus&) = default;
};

}  // namespace strevio
