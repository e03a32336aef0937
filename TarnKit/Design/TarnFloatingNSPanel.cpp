/*
 * Passes the cancel action on to the Escape callback, or drops it when none is set.
 */
#include "TarnKit/Design/TarnFloatingNSPanel.h"

namespace tarn {

void TarnFloatingNSPanel::cancelOperation(const std::any&) {
  if (onEscapePressed) onEscapePressed();
}

}  // namespace tarn
