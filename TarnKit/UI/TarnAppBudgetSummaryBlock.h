#pragma once
// The read-only summary of the running application's spending: a header with a cap badge, today's and this
// month's spend rows with usage bars (or a note that no cap is set), and the wallet's budget warnings. Holds
// no state: it shows what it is given.
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/View.h"
#include "TarnKit/Cloud/TarnAppBudgetStatus.h"
#include "TarnKit/Cloud/TarnBudgetWarning.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnBudgetSpendRow.h"

namespace tarn {

class TarnAppBudgetSummaryBlock {
 public:
  enum class Badge { none, nearCap, capReached };

  TarnAppBudgetSummaryBlock(std::string appName, std::optional<TarnAppBudgetStatus> budget,
                            std::vector<TarnBudgetWarning> warnings, TarnLanguage language);

  std::string title() const;
  // "Cap Reached" wins over "Near Cap"; none without a budget.
  Badge badge() const;
  // Today, then this month; empty without a budget.
  std::vector<TarnBudgetSpendRow> spendRows() const;
  std::string noBudgetMessage() const;

  platform::ui::View body() const;

 private:
  std::string appName_;
  std::optional<TarnAppBudgetStatus> budget_;
  std::vector<TarnBudgetWarning> warnings_;
  TarnLanguage language_;
};

}  // namespace tarn
