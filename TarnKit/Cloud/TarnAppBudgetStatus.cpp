/*
 * Reads an app's credit budget from server JSON, writes it back and derives how much of each limit
 * is used. Both decode and fromSaveAnswer parse text and end in fromJson; decode throws on bad
 * input, while fromSaveAnswer tries several places and answers with none. Optional fields stay
 * empty when the server gives no value, which keeps "no limit" distinct from a number.
 */
#include "TarnKit/Cloud/TarnAppBudgetStatus.h"

#include "Platform/Json/JsonReader.h"

namespace tarn {

namespace {

std::optional<double> effectiveRatio(std::optional<double> reported, double spent, std::optional<double> limit) {
  // A reported ratio wins, even when no limit is known. Otherwise 30 spent of a limit of 120 gives
  // 0.25. A missing, zero or negative limit gives none, which also avoids dividing by zero.
  if (reported) return reported;
  if (limit && *limit > 0) return spent / *limit;
  return std::nullopt;
}

}  // namespace

std::optional<double> TarnAppBudgetStatus::effectiveDailyRatio() const {
  return effectiveRatio(dailyRatio, spentTodayCredits, dailyLimitCredits);
}

std::optional<double> TarnAppBudgetStatus::effectiveMonthlyRatio() const {
  return effectiveRatio(monthlyRatio, spentMonthCredits, monthlyLimitCredits);
}

bool TarnAppBudgetStatus::hasAnyLimit() const {
  // A limit of zero or less counts as no limit, matching the ratio calculation.
  return (dailyLimitCredits && *dailyLimitCredits > 0) || (monthlyLimitCredits && *monthlyLimitCredits > 0);
}

TarnAppBudgetStatus TarnAppBudgetStatus::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  TarnAppBudgetStatus budget;
  // The only required key; this is what lets fromSaveAnswer tell a budget from an object that
  // merely wraps one.
  budget.app = reader.requiredString("app");
  budget.dailyLimitCredits = reader.optionalDouble("daily_limit_credits");
  budget.monthlyLimitCredits = reader.optionalDouble("monthly_limit_credits");
  budget.spentTodayCredits = reader.doubleOr("spent_today_credits", 0);
  budget.spentMonthCredits = reader.doubleOr("spent_month_credits", 0);
  budget.dailyRatio = reader.optionalDouble("daily_ratio");
  budget.monthlyRatio = reader.optionalDouble("monthly_ratio");
  budget.nearLimit = reader.boolOr("near_limit", false);
  budget.exceeded = reader.boolOr("exceeded", false);
  budget.lowBalanceThresholdCredits = reader.optionalDouble("low_balance_threshold_credits");
  return budget;
}

TarnAppBudgetStatus TarnAppBudgetStatus::decode(std::string_view text) {
  const auto value = platform::JsonReader::parse(text);
  if (!value) throw platform::JsonDecodingError("The data is not valid JSON.");
  return fromJson(*value);
}

std::optional<TarnAppBudgetStatus> TarnAppBudgetStatus::fromSaveAnswer(std::string_view body) {
  const auto parsed = platform::JsonReader::parse(body);
  if (!parsed) return std::nullopt;
  try {
    // The budget may be the whole answer. If it does not decode as one, the failure is swallowed
    // and the wrapped forms are tried.
    return fromJson(*parsed);
  } catch (const platform::JsonDecodingError&) {
  }
  if (!parsed->is_object()) return std::nullopt;
  // A present "budget" is used even when it does not decode.
  auto nested = parsed->find("budget");
  // The second key is consulted only when "budget" is absent; a null "budget" therefore ends in
  // none even if "app_budget" is there.
  if (nested == parsed->end()) nested = parsed->find("app_budget");
  if (nested == parsed->end() || !nested->is_object()) return std::nullopt;
  try {
    return fromJson(*nested);
  } catch (const platform::JsonDecodingError&) {
    return std::nullopt;
  }
}

nlohmann::json TarnAppBudgetStatus::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  out["app"] = app;
  // Empty optionals are left out rather than written as null, and only stored ratios are written,
  // never the calculated ones.
  if (dailyLimitCredits) out["daily_limit_credits"] = *dailyLimitCredits;
  if (monthlyLimitCredits) out["monthly_limit_credits"] = *monthlyLimitCredits;
  out["spent_today_credits"] = spentTodayCredits;
  out["spent_month_credits"] = spentMonthCredits;
  if (dailyRatio) out["daily_ratio"] = *dailyRatio;
  if (monthlyRatio) out["monthly_ratio"] = *monthlyRatio;
  out["near_limit"] = nearLimit;
  out["exceeded"] = exceeded;
  if (lowBalanceThresholdCredits) out["low_balance_threshold_credits"] = *lowBalanceThresholdCredits;
  return out;
}

}  // namespace tarn
