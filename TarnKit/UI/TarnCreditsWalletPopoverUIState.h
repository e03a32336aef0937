#pragma once
// The wallet popover's state: only the language revision it follows.
#include "TarnKit/UI/TarnLanguageAwareUIState.h"

namespace tarn {

class TarnCreditsWalletPopoverUIState final : public TarnLanguageAwareUIState {};

}  // namespace tarn
