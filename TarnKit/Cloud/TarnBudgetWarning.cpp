/*
 * Reads and writes one gateway warning and derives its id and urgency from its own fields. The id
 * is built from content alone, so two warnings with equal fields share one id.
 */
#include "TarnKit/Cloud/TarnBudgetWarning.h"

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {

// Without an app the two bars stand together, as in "daily|critical||Limit reached". An empty app
// gives the same id.
std::string TarnBudgetWarning::id() const { return kind + "|" + severity + "|" + app.value_or("") + "|" + message; }

bool TarnBudgetWarning::isCritical() const { return platform::UnicodeText::lowercased(severity) == "critical"; }

TarnBudgetWarning TarnBudgetWarning::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  TarnBudgetWarning warning;
  warning.kind = reader.requiredString("kind");
  warning.severity = reader.requiredString("severity");
  warning.app = reader.optionalString("app");
  warning.message = reader.requiredString("message");
  return warning;
}

nlohmann::json TarnBudgetWarning::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  out["kind"] = kind;
  out["severity"] = severity;
  if (app) out["app"] = *app;
  out["message"] = message;
  return out;
}

}  // namespace tarn
