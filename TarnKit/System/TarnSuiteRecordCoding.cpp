/*
 * Converts single values between C++ types and the JSON form of the suite's records, and passes
 * whole texts to the platform's writer and parser. The write helpers only build values, so a bad
 * number surfaces later, in encode. The required readers take a key from an object reader and
 * either return a checked value or throw; the array reader for integers reuses the single-integer
 * one.
 */
#include "TarnKit/System/TarnSuiteRecordCoding.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Platform/Json/JsonWriter.h"

namespace tarn::TarnSuiteRecordCoding {

nlohmann::json dateValue(platform::Date date) { return date.iso8601(); }

nlohmann::json floatValue(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char buffer[64];
  // Given no precision, to_chars writes the fewest digits that identify the float. Parsing them as
  // a double gives 0.1 for 0.1f, where a plain cast would give 0.10000000149011612.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double shortest = static_cast<double>(value);
  std::from_chars(buffer, written.ptr, shortest);
  return shortest;
}

const nlohmann::json& requiredValue(const platform::JsonObjectReader& reader, std::string_view key) {
  const auto* value = reader.raw(key);
  // The dereference below relies on fail throwing rather than returning.
  if (!value) reader.fail(key, "missing");
  return *value;
}

platform::Date requiredDate(const platform::JsonObjectReader& reader, std::string_view key) {
  const std::string text = reader.requiredString(key);
  // Any full stop rejects the text before it is parsed, so "2026-01-31T09:15:00.5Z" fails.
  const auto date = text.find('.') == std::string::npos ? platform::Date::parseISO8601(text) : std::nullopt;
  if (!date) reader.fail(key, "expected an ISO 8601 date in whole seconds, found \"" + text + "\"");
  return *date;
}

int32_t requiredInt32(const platform::JsonObjectReader& reader, std::string_view key) {
  const int64_t value = reader.requiredInt(key);
  // Compared while still 64 bits wide: 2147483648 is refused here, whereas the cast alone would
  // turn it into another number.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    reader.fail(key, "the number " + std::to_string(value) + " does not fit a 32-bit integer");
  }
  return static_cast<int32_t>(value);
}

float requiredFloat(const platform::JsonObjectReader& reader, std::string_view key) {
  const double value = reader.requiredDouble(key);
  // Written as a negated comparison so that NaN, which compares false, is refused along with
  // values such as 1e39.
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
    reader.fail(key, "the number does not fit a 32-bit float");
  }
  return static_cast<float>(value);
}

std::vector<std::string> requiredStringArray(const platform::JsonObjectReader& reader, std::string_view key) {
  const auto& array = reader.requiredArray(key);
  std::vector<std::string> out;
  out.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!array[i].is_string()) {
      // Thrown directly so that the message carries the path of the element, not just that of the
      // array.
      throw platform::JsonDecodingError(reader.elementPath(key, i) + ": expected a string, found " + array[i].dump());
    }
    out.push_back(array[i].get<std::string>());
  }
  return out;
}

std::vector<int32_t> requiredInt32Array(const platform::JsonObjectReader& reader, std::string_view key) {
  const auto& array = reader.requiredArray(key);
  std::vector<int32_t> out;
  out.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    // One element at a time through an object of its own, so the integer rules are the reader's.
    const nlohmann::json holder = {{"value", array[i]}};
    const platform::JsonObjectReader element(holder, reader.elementPath(key, i));
    out.push_back(requiredInt32(element, "value"));
  }
  return out;
}

std::string encode(const nlohmann::json& value) { return platform::JsonWriter::write(value); }

std::optional<nlohmann::json> parse(std::string_view text) { return platform::JsonReader::parse(text); }

}  // namespace tarn::TarnSuiteRecordCoding
