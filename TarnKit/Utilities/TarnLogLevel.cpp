/*
 * Maps log levels to their texts and back, and codes them as JSON strings. Decoding goes through
 * the text lookup, which itself searches with rawValue, so the spelling used for writing and
 * reading is defined in one place.
 */
#include "TarnKit/Utilities/TarnLogLevel.h"

#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"

namespace tarn {

std::string_view rawValue(TarnLogLevel level) {
  switch (level) {
    case TarnLogLevel::debug:
      return "debug";
    case TarnLogLevel::info:
      return "info";
    case TarnLogLevel::warn:
      return "warn";
    case TarnLogLevel::error:
      return "error";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "info";
}

std::string_view label(TarnLogLevel level) {
  switch (level) {
    case TarnLogLevel::debug:
      return "DEBUG";
    case TarnLogLevel::info:
      return "INFO";
    case TarnLogLevel::warn:
      return "WARN";
    case TarnLogLevel::error:
      return "ERROR";
  }
  return "INFO";
}

std::optional<TarnLogLevel> tarnLogLevel(std::string_view text) {
  // A new level must also be added to this array, or its text will not be recognised.
  for (TarnLogLevel level : allTarnLogLevels) {
    if (rawValue(level) == text) return level;
  }
  return std::nullopt;
}

nlohmann::json toJson(TarnLogLevel level) { return std::string(rawValue(level)); }

TarnLogLevel tarnLogLevelFromJson(const nlohmann::json& value) {
  // Checked first because get_ref on another JSON type would throw the library's own exception
  // instead of JsonDecodingError.
  if (!value.is_string()) throw platform::JsonDecodingError("Expected a log level as a string");
  const auto& text = value.get_ref<const std::string&>();
  if (auto level = tarnLogLevel(text)) return *level;
  throw platform::JsonDecodingError("Unknown log level '" + text + "'");
}

}  // namespace tarn
