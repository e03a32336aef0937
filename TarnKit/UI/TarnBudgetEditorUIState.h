#pragma once
// The budget editor's own state: open or closed, the two cap texts, and at most one message of each kind.
// Starts closed with empty fields each time an editor is made.
#include <optional>
#include <string>

#include "TarnKit/Cloud/TarnAppBudgetStatus.h"

namespace tarn {

struct TarnBudgetEditorUIState {
  bool isExpanded = false;
  std::string dailyLimitText;
  std::string monthlyLimitText;
  std::optional<std::string> validationError;
  std::optional<std::string> savedNotice;

  // The fields from the stored caps (empty for none), without the validation error; the notice and the
  // open state stay.
  void hydrate(const std::optional<TarnAppBudgetStatus>& budget);
};

}  // namespace tarn
