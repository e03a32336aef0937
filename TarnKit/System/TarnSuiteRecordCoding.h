#pragma once
// The JSON rules shared by the suite's live records: dates as whole-second ISO 8601 text, 32-bit
// members only when whole and in range, 32-bit floats written in their shortest form, and encoding
// through the platform writer, which refuses non-finite numbers instead of writing null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Json/JsonReader.h"

namespace tarn::TarnSuiteRecordCoding {

// "2026-01-31T09:15:00Z"; fractions of a second are dropped.
nlohmann::json dateValue(platform::Date date);
// The float's shortest decimal text carried as a double, so the writer prints "0.1" for 0.1f; a
// non-finite float stays non-finite, and encoding then fails.
nlohmann::json floatValue(float value);

// Strict reads; each throws platform::JsonDecodingError naming the key.
const nlohmann::json& requiredValue(const platform::JsonObjectReader& reader, std::string_view key);
// ISO 8601 text with whole seconds ("Z" or an offset); a number or fractional seconds fail.
platform::Date requiredDate(const platform::JsonObjectReader& reader, std::string_view key);
int32_t requiredInt32(const platform::JsonObjectReader& reader, std::string_view key);
// Any number whose magnitude a 32-bit float holds.
float requiredFloat(const platform::JsonObjectReader& reader, std::string_view key);
std::vector<std::string> requiredStringArray(const platform::JsonObjectReader& reader, std::string_view key);
std::vector<int32_t> requiredInt32Array(const platform::JsonObjectReader& reader, std::string_view key);

// Compact JSON; throws platform::JsonEncodingError for a non-finite number.
std::string encode(const nlohmann::json& value);
// The JSON value of a whole text, or nullopt.
std::optional<nlohmann::json> parse(std::string_view text);

// A record from a whole text by its strict fromJson; nullopt for text that is not JSON or not the record.
template <typename Record>
std::optional<Record> decodeText(std::string_view text) {
  const auto value = parse(text);
  if (!value) return std::nullopt;
  try {
    return Record::fromJson(*value);
  } catch (const platform::JsonDecodingError&) {
    return std::nullopt;
  }
}

template <typename T>
T atLeast(T value, T minimum) {
  return value < minimum ? minimum : value;
}
// NaN passes through unchanged (and then cannot be encoded).
template <typename T>
T clamped(T value, T minimum, T maximum) {
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

}  // namespace tarn::TarnSuiteRecordCoding
