/*
 * Converts a tagged value to and from two JSON shapes, reads it leniently as text, Boolean or
 * integer, and compares it. The conversions recurse through arrays and objects, carrying a dotted
 * path on the tagged decode so that an error names its place. The tagged form relies on one shared
 * order: the Case enumerators, the variant's alternatives and the name table must line up.
 * Equality of objects goes through sameMembers, which calls back into operator== for each pair of
 * members.
 */
#include "TarnKit/Cloud/AnySendableValue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {

namespace {

// 2^63, the first double outside the signed 64-bit range; -2^63 is inside.
constexpr double kTwoTo63 = 9223372036854775808.0;

// The upper bound is exclusive because converting 2^63 itself to int64_t is undefined. NaN fails
// both comparisons and so counts as outside.
bool inInt64Range(double value) { return value >= -kTwoTo63 && value < kTwoTo63; }

// The 64 characters suffice without checking the error code: numberText asks for fixed form only
// between 1e-4 and 2^63, and shortest scientific text is about 24 characters at most.
std::string shortest(double value, std::chars_format format) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
  return std::string(buffer.data(), result.ptr);
}

// Shortest round-trip text: plain from one ten-thousandth up, mantissa and exponent below it and for
// whole numbers too large for integer digits ("1e-05", "9.223372036854776e+18").
std::string numberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Whole values in range go through an integer, so 3.0 gives "3" and -0.0 gives "0"; 1e19 is
  // whole but out of range and ends as "1e+19".
  if (std::fmod(value, 1.0) == 0 && inInt64Range(value)) {
    const auto whole = static_cast<int64_t>(value);
    return std::to_string(whole);
  }
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-4 && magnitude < kTwoTo63) return shortest(value, std::chars_format::fixed);
  return shortest(value, std::chars_format::scientific);
}

// Reads an optional sign followed by digits alone. "+5" gives 5, since the plus, which from_chars
// would refuse, is dropped; "", "-", " 5" and "2.9" give none, and so does a number that
// overflows.
std::optional<int64_t> parseDecimalInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // from_chars reads the minus itself, so -2^63 parses while 2^63 does not.
  const std::string signedText = std::string(negative ? "-" : "").append(text);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
  if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
  return value;
}

// Indexed by Case in toJson and cast back to Case in fromJson, so a reordering here must be made
// in the enum and in the variant as well.
constexpr std::array<std::string_view, 6> kCaseNames = {"string", "number", "bool", "array", "object", "null"};

std::string memberPath(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

[[noreturn]] void failAt(const std::string& path, std::string_view problem) {
  throw platform::JsonDecodingError((path.empty() ? std::string("value") : path) + ": " + std::string(problem));
}

}  // namespace

nlohmann::json AnySendableValue::toFoundation() const {
  switch (kind()) {
    case Case::string:
      return *asString();
    case Case::number:
      return nlohmann::json(*asNumber());
    case Case::boolean:
      return *asBool();
    case Case::array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& element : *asArray()) out.push_back(element.toFoundation());
      return out;
    }
    case Case::object: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [key, member] : *asObject()) out[key] = member.toFoundation();
      return out;
    }
    case Case::null:
      break;
  }
  return nullptr;
}

AnySendableValue AnySendableValue::fromFoundation(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::string:
      return string(value.get<std::string>());
    case Type::boolean:
      return boolean(value.get<bool>());
    case Type::number_integer: {
      const auto number = value.get<int64_t>();
      if (number == 0 || number == 1) return boolean(number == 1);
      // A double holds every integer only up to 2^53; beyond it neighbours merge, so
      // 9007199254740993 becomes 9007199254740992.
      return AnySendableValue::number(static_cast<double>(number));
    }
    case Type::number_unsigned: {
      const auto number = value.get<uint64_t>();
      if (number == 0 || number == 1) return boolean(number == 1);
      return AnySendableValue::number(static_cast<double>(number));
    }
    case Type::number_float: {
      const auto number = value.get<double>();
      // Compares by value, so 1.0 becomes true and -0.0 becomes false, while 0.5 stays a number.
      if (number == 0 || number == 1) return boolean(number == 1);
      return AnySendableValue::number(number);
    }
    case Type::array: {
      Array elements;
      elements.reserve(value.size());
      for (const auto& element : value) elements.push_back(fromFoundation(element));
      return array(std::move(elements));
    }
    case Type::object:
      return object(objectFromFoundation(value));
    default:
      break;
  }
  return null();
}

AnySendableValue::Object AnySendableValue::objectFromFoundation(const nlohmann::json& value) {
  Object members;
  if (!value.is_object()) return members;
  for (const auto& [key, member] : value.items()) members.insert_or_assign(key, fromFoundation(member));
  return members;
}

std::optional<std::string> AnySendableValue::stringValue() const {
  switch (kind()) {
    case Case::string:
      return *asString();
    case Case::boolean:
      return std::string(*asBool() ? "true" : "false");
    case Case::number:
      return numberText(*asNumber());
    default:
      break;
  }
  return std::nullopt;
}

std::optional<bool> AnySendableValue::boolValue() const {
  // Numbers and containers fall through to none: a number value holding 1 is not read as true
  // here, unlike the text "1".
  if (const bool* value = asBool()) return *value;
  if (const std::string* text = asString()) {
    const std::string lower = platform::UnicodeText::lowercased(*text);
    return lower == "true" || lower == "1" || lower == "yes";
  }
  return std::nullopt;
}

std::optional<int64_t> AnySendableValue::intValue() const {
  if (const double* value = asNumber()) {
    // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2. The range check must come
    // before the cast, which is undefined for a value that does not fit.
    if (!std::isfinite(*value) || !inInt64Range(std::trunc(*value))) return std::nullopt;
    return static_cast<int64_t>(std::trunc(*value));
  }
  if (const std::string* text = asString()) return parseDecimalInteger(*text);
  return std::nullopt;
}

nlohmann::json AnySendableValue::toJson() const {
  nlohmann::json payload = nlohmann::json::object();
  switch (kind()) {
    case Case::string:
      payload["_0"] = *asString();
      break;
    case Case::number:
      // The JSON library would write NaN or an infinity as null and lose the number silently, so
      // encoding stops here instead.
      if (!std::isfinite(*asNumber()))
        throw platform::JsonEncodingError("Unable to encode " + numberText(*asNumber()) + " directly in JSON.");
      payload["_0"] = *asNumber();
      break;
    case Case::boolean:
      payload["_0"] = *asBool();
      break;
    case Case::array: {
      nlohmann::json elements = nlohmann::json::array();
      for (const auto& element : *asArray()) elements.push_back(element.toJson());
      payload["_0"] = std::move(elements);
      break;
    }
    case Case::object: {
      nlohmann::json members = nlohmann::json::object();
      for (const auto& [key, member] : *asObject()) members[key] = member.toJson();
      payload["_0"] = std::move(members);
      break;
    }
    // The payload stays an empty object, which makes the whole value {"null":{}}.
    case Case::null:
      break;
  }
  nlohmann::json out = nlohmann::json::object();
  out[std::string(kCaseNames[static_cast<std::size_t>(kind())])] = std::move(payload);
  return out;
}

AnySendableValue AnySendableValue::fromJson(const nlohmann::json& value, const std::string& path) {
  if (!value.is_object()) failAt(path, "Expected to decode AnySendableValue but found no object.");
  std::optional<std::size_t> found;
  int counted = 0;
  // Counts how many of the six case names are present: an empty object counts 0 and one holding
  // both "string" and "bool" counts 2, and both are refused. With a count of 1, found is certain
  // to be set.
  for (std::size_t index = 0; index < kCaseNames.size(); ++index) {
    if (value.contains(kCaseNames[index])) {
      found = index;
      ++counted;
    }
  }
  if (counted != 1) failAt(path, "Invalid number of keys found, expected one.");

  const std::string name(kCaseNames[*found]);
  // The path grows with each level: at the root it is just "string", and below a path "a" it is
  // "a.string".
  const std::string casePath = memberPath(path, name);
  const platform::JsonObjectReader payload(value.at(name), casePath);
  switch (static_cast<Case>(*found)) {
    case Case::string:
      return string(payload.requiredString("_0"));
    case Case::number:
      return number(payload.requiredDouble("_0"));
    case Case::boolean:
      return boolean(payload.requiredBool("_0"));
    case Case::array: {
      const nlohmann::json& elements = payload.requiredArray("_0");
      Array out;
      out.reserve(elements.size());
      for (std::size_t i = 0; i < elements.size(); ++i)
        out.push_back(fromJson(elements[i], payload.elementPath("_0", i)));
      return array(std::move(out));
    }
    case Case::object: {
      (void)payload.requiredObject("_0");
      const std::string membersPath = payload.keyPath("_0");
      Object out;
      for (const auto& [key, member] : value.at(name).at("_0").items())
        out.insert_or_assign(key, fromJson(member, memberPath(membersPath, key)));
      return object(std::move(out));
    }
    case Case::null:
      return null();
  }
  return null();
}

bool operator==(const AnySendableValue& a, const AnySendableValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case AnySendableValue::Case::string:
      // Equal bytes settle the common case without normalising. Otherwise "é" as one code point
      // equals "e" followed by a combining accent, because both have the same NFC form.
      return *a.asString() == *b.asString() ||
             platform::UnicodeText::nfc(*a.asString()) == platform::UnicodeText::nfc(*b.asString());
    case AnySendableValue::Case::number:
      // A NaN is therefore unequal even to itself, and so is any array or object that contains
      // one.
      return *a.asNumber() == *b.asNumber();
    case AnySendableValue::Case::boolean:
      return *a.asBool() == *b.asBool();
    case AnySendableValue::Case::array:
      return *a.asArray() == *b.asArray();
    case AnySendableValue::Case::object:
      // The map's own comparison would match keys byte by byte and miss equivalent spellings.
      return sameMembers(*a.asObject(), *b.asObject());
    case AnySendableValue::Case::null:
      return true;
  }
  return false;
}

bool sameMembers(const AnySendableValue::Object& a, const AnySendableValue::Object& b) {
  if (a.size() != b.size()) return false;
  // Keys that are canonically equivalent name the same member.
  auto normalized = [](const AnySendableValue::Object& members) {
    // Holds pointers to the values instead of copies; they stay valid because both maps outlive
    // this call.
    std::vector<std::pair<std::string, const AnySendableValue*>> out;
    out.reserve(members.size());
    for (const auto& [key, value] : members) out.emplace_back(platform::UnicodeText::nfc(key), &value);
    // The map is ordered by the original key bytes, and normalising can change that order, so a
    // new sort is needed before the two lists can be compared position by position.
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return out;
  };
  const auto left = normalized(a);
  const auto right = normalized(b);
  for (std::size_t i = 0; i < left.size(); ++i)
    if (left[i].first != right[i].first || !(*left[i].second == *right[i].second)) return false;
  return true;
}

}  // namespace tarn
