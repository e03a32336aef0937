/*
 * Refills the editor's two cap texts from a stored budget; a missing budget and a missing cap both
 * reach the formatter as nullopt.
 */
#include "TarnKit/UI/TarnBudgetEditorUIState.h"

#include "TarnKit/UI/TarnCreditsUIFormatter.h"

namespace tarn {

void TarnBudgetEditorUIState::hydrate(const std::optional<TarnAppBudgetStatus>& budget) {
  dailyLimitText = TarnCreditsUIFormatter::editableNumberText(budget ? budget->dailyLimitCredits : std::nullopt);
  monthlyLimitText = TarnCreditsUIFormatter::editableNumberText(budget ? budget->monthlyLimitCredits : std::nullopt);
  validationError.reset();
}

}  // namespace tarn
