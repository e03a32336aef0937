/*
 * Destroying the state takes the same wipe path as an explicit clear, covering an unsaved key too.
 */
#include "TarnKit/UI/TarnAIUnifiedSettingsUIState.h"

#include "TarnKit/UI/TarnCreditsViewParts.h"

namespace tarn {

TarnAIUnifiedSettingsUIState::~TarnAIUnifiedSettingsUIState() { wipeAPIKeyInput(); }

void TarnAIUnifiedSettingsUIState::wipeAPIKeyInput() { TarnCreditsViewParts::wipe(apiKeyInput); }

}  // namespace tarn
