/*
 * Turns the gateway's account JSON into a profile and back, and recalculates the wallet fields
 * when a newer balance arrives. decode parses the text and passes it to fromJson, which hands
 * nested budgets and warnings to their own types. updatingBalance works on a copy and relies on
 * clampedMicros and saturatingAdd to stay inside the 64-bit range.
 */
#include "TarnKit/Cloud/TarnCreditAccountProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnCreditsDeployment.h"

namespace tarn {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr double kLowBalanceCredits = 2000;

// The struct's fields are public, so a unit of 0 can be set without passing through fromJson. The
// floor of 1 keeps the divisions from dividing by zero.
double unitOf(int64_t creditUnitMicros) { return static_cast<double>(std::max<int64_t>(creditUnitMicros, 1)); }

}  // namespace

int64_t TarnCreditAccountProfile::saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both operands have the same sign, so the sign of b tells which limit
  // was crossed: kMax + 1 stays kMax, and kMin + (-1) stays kMin.
  return b > 0 ? kMax : kMin;
}

int64_t TarnCreditAccountProfile::clampedMicros(double amount) {
  // NaN compares false with both limits below and would reach the integer cast, whose result is
  // then undefined.
  if (std::isnan(amount)) return 0;
  const double rounded = std::round(amount);
  // 2^63 is the first double past the range; everything below it converts exactly.
  if (rounded >= 9223372036854775808.0) return kMax;
  // The comparison is strict because -2^63 is itself a valid int64_t and converts exactly.
  if (rounded < -9223372036854775808.0) return kMin;
  return static_cast<int64_t>(rounded);
}

double TarnCreditAccountProfile::creditsAvailable() const {
  return static_cast<double>(availableMicros) / unitOf(creditUnitMicros);
}

double TarnCreditAccountProfile::creditsHeld() const {
  return static_cast<double>(heldMicros) / unitOf(creditUnitMicros);
}

double TarnCreditAccountProfile::availableUSD() const { return static_cast<double>(availableMicros) / 1'000'000.0; }

// For example, 1.5 dollars with 500,000 micros held and a unit of 1,000 gives 1,500,000 available
// and a balance of 2,000,000. That is 1,500 credits, below the default threshold of 2,000, so
// lowBalance becomes true.
TarnCreditAccountProfile TarnCreditAccountProfile::updatingBalance(std::optional<double> usd,
                                                                   std::optional<double> credits) const {
  const int64_t unit = std::max<int64_t>(creditUnitMicros, 1);
  double amount = 0;
  // An infinite or NaN dollar amount is skipped, not clamped, and the credits get their turn.
  if (usd && std::isfinite(*usd)) {
    amount = *usd * 1'000'000.0;
  } else if (credits && std::isfinite(*credits)) {
    amount = *credits * static_cast<double>(unit);
  } else {
    return *this;
  }
  // A negative amount, such as an overdrawn account, is stored as 0.
  const int64_t micros = std::max<int64_t>(clampedMicros(amount), 0);
  const double newCredits = static_cast<double>(micros) / static_cast<double>(unit);
  TarnCreditAccountProfile updated = *this;
  updated.availableMicros = micros;
  updated.balanceMicros = saturatingAdd(micros, heldMicros);
  updated.creditUnitMicros = unit;
  // A balance of zero is low even when the threshold is 0. A balance equal to a positive threshold
  // is not low.
  updated.lowBalance = micros == 0 || newCredits < lowBalanceThresholdCredits.value_or(kLowBalanceCredits);
  return updated;
}

TarnCreditAccountProfile TarnCreditAccountProfile::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  TarnCreditAccountProfile profile;
  profile.userId = reader.optionalString("user_id");
  profile.email = reader.optionalString("email");
  profile.name = reader.optionalString("name");
  profile.availableMicros = reader.intOr("available_micros", 0);
  profile.heldMicros = reader.intOr("held_micros", 0);
  // A reported balance wins even if it differs from the sum. Only without one is it derived: 200
  // held and 800 available give 1,000.
  const auto balance = reader.optionalInt("balance_micros");
  profile.balanceMicros = balance ? *balance : saturatingAdd(profile.heldMicros, profile.availableMicros);
  const auto unit = reader.optionalInt("credit_unit_micros");
  // Only a missing unit takes 1,000; a reported 0 or negative one becomes 1.
  profile.creditUnitMicros = unit ? std::max<int64_t>(*unit, 1) : 1000;
  profile.lowBalance = reader.boolOr("low_balance", false);
  profile.portalUrl = reader.stringOr("portal_url", TarnCreditsDeployment::defaultPortalURL());
  profile.lowBalanceThresholdCredits = reader.optionalDouble("low_balance_threshold_credits");
  // The list stays unset when the key is not there, so "no list" and "empty list" remain
  // different, and toJson keeps that difference.
  if (reader.has("app_budgets"))
    profile.appBudgets = reader.requiredArrayOf<TarnAppBudgetStatus>(
        "app_budgets", [](const nlohmann::json& element, const std::string& elementPath) {
          return TarnAppBudgetStatus::fromJson(element, elementPath);
        });
  if (const auto* current = reader.raw("current_app_budget"))
    profile.currentAppBudget = TarnAppBudgetStatus::fromJson(*current, reader.keyPath("current_app_budget"));
  if (reader.has("budget_warnings"))
    profile.budgetWarnings = reader.requiredArrayOf<TarnBudgetWarning>(
        "budget_warnings", [](const nlohmann::json& element, const std::string& elementPath) {
          return TarnBudgetWarning::fromJson(element, elementPath);
        });
  return profile;
}

TarnCreditAccountProfile TarnCreditAccountProfile::decode(std::string_view text) {
  const auto value = platform::JsonReader::parse(text);
  if (!value) throw platform::JsonDecodingError("The data is not valid JSON.");
  return fromJson(*value);
}

nlohmann::json TarnCreditAccountProfile::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  if (userId) out["user_id"] = *userId;
  if (email) out["email"] = *email;
  if (name) out["name"] = *name;
  out["balance_micros"] = balanceMicros;
  out["held_micros"] = heldMicros;
  out["available_micros"] = availableMicros;
  out["credit_unit_micros"] = creditUnitMicros;
  out["low_balance"] = lowBalance;
  out["portal_url"] = portalUrl;
  if (lowBalanceThresholdCredits) out["low_balance_threshold_credits"] = *lowBalanceThresholdCredits;
  if (appBudgets) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& budget : *appBudgets) list.push_back(budget.toJson());
    out["app_budgets"] = std::move(list);
  }
  if (currentAppBudget) out["current_app_budget"] = currentAppBudget->toJson();
  if (budgetWarnings) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& warning : *budgetWarnings) list.push_back(warning.toJson());
    out["budget_warnings"] = std::move(list);
  }
  return out;
}

}  // namespace tarn
