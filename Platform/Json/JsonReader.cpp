#include "Platform/Json/JsonReader.h"

#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

namespace platform {
namespace JsonReader {

// Matches the writer's limit, so that every value read can be written back; deeper nesting is refused
// before it is built, which keeps hostile input from exhausting the stack of code that walks the value.
constexpr int maximumDepth = 512;

std::optional<nlohmann::json> parse(std::string_view text) {
  bool tooDeep = false;
  bool nonFinite = false;
  const nlohmann::json::parser_callback_t callback = [&](int depth, nlohmann::json::parse_event_t event,
                                                         nlohmann::json& parsed) {
    switch (event) {
      case nlohmann::json::parse_event_t::object_start:
      case nlohmann::json::parse_event_t::array_start:
        if (depth >= maximumDepth) {
          tooDeep = true;
          return false;
        }
        return !tooDeep;
      case nlohmann::json::parse_event_t::value:
        // A number too large for a double comes out of the parser as an infinity; it is no JSON value of ours.
        if (parsed.is_number_float() && !std::isfinite(parsed.get<double>())) nonFinite = true;
        return true;
      default:
        return true;
    }
  };
  try {
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false,
                                                 /*ignore_comments=*/false);
    if (value.is_discarded() || tooDeep || nonFinite) return std::nullopt;
    return value;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace JsonReader

namespace {

std::string_view describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a Boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "an unknown value";
  }
}

std::string expected(std::string_view what, const nlohmann::json& found) {
  return fmt::format("expected {}, found {}", what, describe(found));
}

// Whole doubles count as integers only inside the int64 range; 2^63 itself is already outside.
std::optional<int64_t> integerOf(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
      return value.get<int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
      const auto unsignedValue = value.get<uint64_t>();
      if (unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(unsignedValue);
    }
    case nlohmann::json::value_t::number_float: {
      const double d = value.get<double>();
      if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
      if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
      return static_cast<int64_t>(d);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

JsonObjectReader::JsonObjectReader(const nlohmann::json& value, std::string path)
    : value_(&value), path_(std::move(path)) {
  if (!value.is_object()) {
    const std::string problem = expected("an object", value);
    throw JsonDecodingError(path_.empty() ? problem : fmt::format("{}: {}", path_, problem));
  }
}

const nlohmann::json* JsonObjectReader::raw(std::string_view key) const {
  const auto it = value_->find(key);
  if (it == value_->end() || it->is_null()) return nullptr;
  return &*it;
}

bool JsonObjectReader::has(std::string_view key) const { return raw(key) != nullptr; }

std::string JsonObjectReader::keyPath(std::string_view key) const {
  if (path_.empty()) return std::string(key);
  return fmt::format("{}.{}", path_, key);
}

std::string JsonObjectReader::elementPath(std::string_view key, std::size_t index) const {
  return fmt::format("{}[{}]", keyPath(key), index);
}

void JsonObjectReader::fail(std::string_view key, std::string_view problem) const {
  throw JsonDecodingError(fmt::format("{}: {}", keyPath(key), problem));
}

// --- Optional: the typed core every other accessor goes through.

std::optional<bool> JsonObjectReader::optionalBool(std::string_view key) const {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) fail(key, expected("a Boolean", *value));
  return value->get<bool>();
}

std::optional<int64_t> JsonObjectReader::optionalInt(std::string_view key) const {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  if (!value->is_number()) fail(key, expected("an integer", *value));
  const auto integer = integerOf(*value);
  if (!integer) fail(key, fmt::format("expected a 64-bit integer, found {}", value->dump()));
  return integer;
}

std::optional<double> JsonObjectReader::optionalDouble(std::string_view key) const {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  if (!value->is_number()) fail(key, expected("a number", *value));
  return value->get<double>();
}

std::optional<std::string> JsonObjectReader::optionalString(std::string_view key) const {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) fail(key, expected("a string", *value));
  return value->get<std::string>();
}

std::optional<JsonObjectReader> JsonObjectReader::optionalObject(std::string_view key) const {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  return JsonObjectReader(*value, keyPath(key));
}

const nlohmann::json* JsonObjectReader::optionalArray(std::string_view key) const {
  const auto* value = raw(key);
  if (!value) return nullptr;
  if (!value->is_array()) fail(key, expected("an array", *value));
  return value;
}

// --- Strict.

namespace {

template <typename T>
T present(const JsonObjectReader& reader, std::string_view key, std::optional<T> value) {
  if (!value) reader.fail(key, "required value is missing or null");
  return std::move(*value);
}

}  // namespace

bool JsonObjectReader::requiredBool(std::string_view key) const { return present(*this, key, optionalBool(key)); }

int64_t JsonObjectReader::requiredInt(std::string_view key) const { return present(*this, key, optionalInt(key)); }

double JsonObjectReader::requiredDouble(std::string_view key) const { return present(*this, key, optionalDouble(key)); }

std::string JsonObjectReader::requiredString(std::string_view key) const {
  return present(*this, key, optionalString(key));
}

JsonObjectReader JsonObjectReader::requiredObject(std::string_view key) const {
  return present(*this, key, optionalObject(key));
}

const nlohmann::json& JsonObjectReader::requiredArray(std::string_view key) const {
  const auto* value = optionalArray(key);
  if (!value) fail(key, "required value is missing or null");
  return *value;
}

// --- Tolerant.

bool JsonObjectReader::boolOr(std::string_view key, bool fallback) const {
  return optionalBool(key).value_or(fallback);
}

int64_t JsonObjectReader::intOr(std::string_view key, int64_t fallback) const {
  return optionalInt(key).value_or(fallback);
}

double JsonObjectReader::doubleOr(std::string_view key, double fallback) const {
  return optionalDouble(key).value_or(fallback);
}

std::string JsonObjectReader::stringOr(std::string_view key, std::string fallback) const {
  auto value = optionalString(key);
  return value ? std::move(*value) : std::move(fallback);
}

}  // namespace platform
