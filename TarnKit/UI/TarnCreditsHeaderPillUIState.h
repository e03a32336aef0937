#pragma once
// The header pill's state: the language revision it follows and whether its popover is open.
#include "TarnKit/UI/TarnLanguageAwareUIState.h"

namespace tarn {

class TarnCreditsHeaderPillUIState final : public TarnLanguageAwareUIState {
 public:
  bool isPopoverPresented = false;
};

}  // namespace tarn
