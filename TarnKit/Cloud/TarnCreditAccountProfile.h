#pragma once
// The signed-in account and its wallet as the credits gateway reports it. Tolerant: missing or null
// keys take defaults; a present value of the wrong JSON type fails the decode. Amounts are micros
// (1,000,000 per US dollar); credits are micros divided by creditUnitMicros.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "TarnKit/Cloud/TarnAppBudgetStatus.h"
#include "TarnKit/Cloud/TarnBudgetWarning.h"

namespace tarn {

struct TarnCreditAccountProfile {
  std::optional<std::string> userId;
  std::optional<std::string> email;
  std::optional<std::string> name;
  int64_t balanceMicros = 0;
  int64_t heldMicros = 0;
  int64_t availableMicros = 0;
  int64_t creditUnitMicros = 1000;
  bool lowBalance = false;
  std::string portalUrl;
  std::optional<double> lowBalanceThresholdCredits;
  std::optional<std::vector<TarnAppBudgetStatus>> appBudgets;
  std::optional<TarnAppBudgetStatus> currentAppBudget;
  std::optional<std::vector<TarnBudgetWarning>> budgetWarnings;

  double creditsAvailable() const;
  double creditsHeld() const;
  double availableUSD() const;

  // A copy with the available amount from dollars (preferred) or credits, whichever is present and
  // finite; unchanged when neither is. Never fails: conversions round halves away from zero and
  // clamp to [0, the 64-bit maximum], sums saturate.
  TarnCreditAccountProfile updatingBalance(std::optional<double> availableUSD, std::optional<double> creditsAvailable) const;

  static TarnCreditAccountProfile fromJson(const nlohmann::json& value, const std::string& path = "");
  static TarnCreditAccountProfile decode(std::string_view text);
  nlohmann::json toJson() const;

  // a + b, held at the 64-bit limits instead of overflowing.
  static int64_t saturatingAdd(int64_t a, int64_t b);
  // Rounded half away from zero and clamped to the 64-bit range; NaN gives 0.
  static int64_t clampedMicros(double amount);

  friend bool operator==(const TarnCreditAccountProfile&, const TarnCreditAccountProfile&) = default;
};

}  // namespace tarn
