/*
 * Maps the two motion cases to text and back, with JSON going through the same strings. "static"
 * is a C++ keyword and cannot name an enumerator, so both directions spell out that text for
 * still. Any other string, or JSON that is not a string, gives no value.
 */
#include "TarnKit/Design/TarnBackgroundMotion.h"

#include <string>

#include <nlohmann/json.hpp>

namespace tarn {

const std::array<TarnBackgroundMotion, 2>& TarnBackgroundMotion::allCases() {
  static const std::array<TarnBackgroundMotion, 2> cases = {oceanDrift, still};
  return cases;
}

std::optional<TarnBackgroundMotion> TarnBackgroundMotion::fromRawValue(std::string_view raw) {
  if (raw == "oceanDrift") return TarnBackgroundMotion(oceanDrift);
  if (raw == "static") return TarnBackgroundMotion(still);
  return std::nullopt;
}

std::string_view TarnBackgroundMotion::rawValue() const { return value_ == oceanDrift ? "oceanDrift" : "static"; }

std::optional<TarnBackgroundMotion> TarnBackgroundMotion::fromJson(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return fromRawValue(value.get_ref<const std::string&>());
}

nlohmann::json TarnBackgroundMotion::toJson() const { return std::string(rawValue()); }

}  // namespace tarn
