#pragma once
// A message that the credits gateway asks the interface to show. Strict: every key but "app" is required.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarn {

struct TarnBudgetWarning {
  std::string kind;
  std::string severity;
  std::optional<std::string> app;
  std::string message;

  // "kind|severity|app|message", the app empty when absent.
  std::string id() const;
  // The severity is "critical" in any letter case, untrimmed.
  bool isCritical() const;

  static TarnBudgetWarning fromJson(const nlohmann::json& value, const std::string& path = "");
  nlohmann::json toJson() const;

  friend bool operator==(const TarnBudgetWarning&, const TarnBudgetWarning&) = default;
};

}  // namespace tarn
