/*
 * Turns spending figures into a finished row: the ratio is settled first, and the tint, percent
 * and text follow from it. The tint is then mapped to a colour and to its token name.
 */
#include "TarnKit/UI/TarnBudgetSpendRow.h"

#include <algorithm>

#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnCreditsUIFormatter.h"

namespace tarn {

TarnBudgetSpendRow TarnBudgetSpendRow::make(std::string label, double spent, std::optional<double> limit,
                                            std::optional<double> reportedRatio, bool budgetExceeded,
                                            TarnLanguage language) {
  TarnBudgetSpendRow row;
  row.label = std::move(label);
  row.hasCap = limit && *limit > 0;
  // A reported ratio wins over the computed one, even without a cap. The division runs only with a
  // cap above 0, so it never divides by zero.
  if (reportedRatio) {
    row.ratio = *reportedRatio;
  } else if (row.hasCap) {
    row.ratio = spent / *limit;
  }
  row.exceeded = budgetExceeded && row.ratio >= 1;
  // Spending 40 of 50 gives 0.8 and a warning; 50 of 50 gives 1 and danger.
  if (row.ratio >= 1 || row.exceeded) {
    row.tint = Tint::danger;
  } else if (row.ratio >= 0.8) {
    row.tint = Tint::warning;
  }
  const std::string unit = tarnText("cr", "kr", language);
  const std::string spentText = TarnCreditsUIFormatter::formatCredits(spent, language);
  // Spending 600 of 50 gives 1200, shown as 999%; the stored ratio stays 12.
  if (row.hasCap) {
    // Bad gateway data may give a ratio far out of range: rounding saturates instead of failing.
    row.percent = std::min<int64_t>(TarnCreditsUIFormatter::saturatingRound(row.ratio * 100), 999);
    row.amountText = spentText + " / " + TarnCreditsUIFormatter::formatCredits(*limit, language) + " " + unit + " (" +
                     std::to_string(*row.percent) + "%)";
  } else {
    row.amountText = spentText + " " + unit + " · " + tarnText("No cap", "Limitsiz", language);
  }
  return row;
}

platform::GraphicsColor TarnBudgetSpendRow::color(Tint tint) {
  switch (tint) {
    case Tint::success:
      return TarnGlassTokens::success;
    case Tint::warning:
      return TarnGlassTokens::warning;
    case Tint::danger:
      return TarnGlassTokens::danger;
  }
  return TarnGlassTokens::success;
}

// Must stay in step with color(), case by case and in the fallback.
const char* TarnBudgetSpendRow::token(Tint tint) {
  switch (tint) {
    case Tint::success:
      return "success";
    case Tint::warning:
      return "warning";
    case Tint::danger:
      return "danger";
  }
  return "success";
}

}  // namespace tarn
