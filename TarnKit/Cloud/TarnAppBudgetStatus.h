#pragma once
// One application's spending caps and usage at the credits gateway. Tolerant apart from "app".
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarn {

struct TarnAppBudgetStatus {
  std::string app;
  std::optional<double> dailyLimitCredits;
  std::optional<double> monthlyLimitCredits;
  double spentTodayCredits = 0;
  double spentMonthCredits = 0;
  std::optional<double> dailyRatio;
  std::optional<double> monthlyRatio;
  bool nearLimit = false;
  bool exceeded = false;
  std::optional<double> lowBalanceThresholdCredits;

  const std::string& id() const { return app; }
  // The reported ratio, else spent over a positive limit, else absent.
  std::optional<double> effectiveDailyRatio() const;
  std::optional<double> effectiveMonthlyRatio() const;
  bool hasAnyLimit() const;

  // Throws platform::JsonDecodingError; path names the value in error messages.
  static TarnAppBudgetStatus fromJson(const nlohmann::json& value, const std::string& path = "");
  // Also throws platform::JsonDecodingError for text that is not JSON.
  static TarnAppBudgetStatus decode(std::string_view text);
  nlohmann::json toJson() const;
  // The answer to saving a budget: the whole body as a budget, else the object under "budget" (when
  // that key is present) or "app_budget". Nil for anything else; never throws.
  static std::optional<TarnAppBudgetStatus> fromSaveAnswer(std::string_view body);

  friend bool operator==(const TarnAppBudgetStatus&, const TarnAppBudgetStatus&) = default;
};

}  // namespace tarn
