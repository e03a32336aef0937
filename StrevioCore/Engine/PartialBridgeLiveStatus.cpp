#include "StrevioCore/Engine/PartialBridgeLiveStatus.h"

#include <fmt/printf.h>

namespace strevio {

std::string PartialBridgeLiveStatus::shortBadgeText() const {
  if (isPartialOrGrowing) {
    if (!downloadedFraction) return "PARTIAL LIVE";
    // Not clamped: an estimate above the whole shows as such.
    return fmt::sprintf("PARTIAL \u00B7 %.0f%%", *downloadedFraction * 100);
  }
  return "LIVE \u00B7 " + containerLabel;
}

}  // namespace strevio
