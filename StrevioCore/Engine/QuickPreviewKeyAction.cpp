/*
 * Renders a key action as text, adding the value in brackets only for the two kinds that carry
 * one.
 */
#include "StrevioCore/Engine/QuickPreviewKeyAction.h"

#include <fmt/format.h>

namespace strevio {

std::string QuickPreviewKeyAction::description() const {
  switch (kind) {
    case Kind::seek:
      return fmt::format("seek({})", value);
    case Kind::stepVolume:
      return fmt::format("stepVolume({})", value);
    case Kind::close:
      return "close";
    case Kind::togglePlayPause:
      return "togglePlayPause";
    case Kind::openInFullStudio:
      return "openInFullStudio";
    case Kind::toggleMute:
      return "toggleMute";
    // Leaves the switch for the final return, which also covers a value outside the enumerators.
    case Kind::passThrough:
      break;
  }
  return "passThrough";
}

}  // namespace strevio
