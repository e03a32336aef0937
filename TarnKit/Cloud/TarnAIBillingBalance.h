#pragma once
// The live wallet balance that a credits gateway reply carries: available US dollars (not micros) and
// available credits, each present only when finite.
#include <optional>

namespace tarn {

struct TarnAIBillingBalance {
  std::optional<double> availableUSD;
  std::optional<double> creditsAvailable;

  // A report is delivered only when it holds at least one value.
  bool hasAny() const { return availableUSD.has_value() || creditsAvailable.has_value(); }

  friend bool operator==(const TarnAIBillingBalance&, const TarnAIBillingBalance&) = default;
};

}  // namespace tarn
