/*
 * Maps the bump kinds to their raw strings and back, with rawValue's switch as the only table:
 * parsing compares the text with its results, and the JSON functions go through the same pair.
 */
#include "TarnKit/Utilities/TarnVersionBumpKind.h"

#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"

namespace tarn {

std::string_view rawValue(TarnVersionBumpKind kind) {
  switch (kind) {
    case TarnVersionBumpKind::build:
      return "build";
    case TarnVersionBumpKind::patch:
      return "patch";
    case TarnVersionBumpKind::minor:
      return "minor";
    case TarnVersionBumpKind::major:
      return "major";
  }
  return "patch";
}

std::optional<TarnVersionBumpKind> tarnVersionBumpKind(std::string_view text) {
  // A kind left out of the array would never be parsed, even if rawValue names it.
  for (TarnVersionBumpKind kind : allTarnVersionBumpKinds) {
    if (rawValue(kind) == text) return kind;
  }
  return std::nullopt;
}

nlohmann::json toJson(TarnVersionBumpKind kind) { return std::string(rawValue(kind)); }

TarnVersionBumpKind tarnVersionBumpKindFromJson(const nlohmann::json& value) {
  // Checked first because get_ref would otherwise throw nlohmann's own type error instead of
  // JsonDecodingError.
  if (!value.is_string()) throw platform::JsonDecodingError("Expected a version bump kind as a string");
  const auto& text = value.get_ref<const std::string&>();
  if (auto kind = tarnVersionBumpKind(text)) return *kind;
  throw platform::JsonDecodingError("Unknown version bump kind '" + text + "'");
}

}  // namespace tarn
