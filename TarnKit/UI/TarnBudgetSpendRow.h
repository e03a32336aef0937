#pragma once
// The values of one spend row of the budget summary (today or this month): whether it has a cap, the ratio
// it shows, its percent and bar tint, and its amount text. A cap of 0 or below counts as none.
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Graphics/GraphicsColor.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

struct TarnBudgetSpendRow {
  enum class Tint { success, warning, danger };

  std::string label;
  bool hasCap = false;
  // The reported ratio, else spent over the cap, else 0.
  double ratio = 0;
  bool exceeded = false;
  // ratio × 100 rounded half away from zero, at most 999; only with a cap.
  std::optional<int64_t> percent;
  Tint tint = Tint::success;
  // "12.5 / 50 cr (25%)" with a cap, "12.5 cr · No cap" without.
  std::string amountText;

  static TarnBudgetSpendRow make(std::string label, double spent, std::optional<double> limit,
                                 std::optional<double> reportedRatio, bool budgetExceeded, TarnLanguage language);

  static platform::GraphicsColor color(Tint tint);
  static const char* token(Tint tint);

  friend bool operator==(const TarnBudgetSpendRow&, const TarnBudgetSpendRow&) = default;
};

}  // namespace tarn
