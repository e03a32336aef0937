#pragma once
// Reading JSON into nlohmann values, then typed field access.
// Strict: a required key that is missing or null fails; tolerant: missing or null takes the default.
// In both, a present key of the wrong JSON type fails the whole decode. Unknown keys are ignored.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class JsonDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace JsonReader {

// Never throws: nullopt for text that is not one JSON value (trailing garbage included).
std::optional<nlohmann::json> parse(std::string_view text);
// A JSON integer within the signed 64-bit range; nullopt for anything else (fractions, texts, 2^63).
std::optional<int64_t> integerValue(const nlohmann::json& value);
// The text of an object's member; nullptr when it is missing or not a string.
const std::string* stringMember(const nlohmann::json& object, const char* key);

}  // namespace JsonReader

// Typed access to the members of one JSON object. Errors name the key path ("items[2].url").
class JsonObjectReader {
 public:
  // Throws JsonDecodingError when value is not an object.
  explicit JsonObjectReader(const nlohmann::json& value, std::string path = "");

  bool has(std::string_view key) const;  // present and not null
  const nlohmann::json* raw(std::string_view key) const;  // present and not null, else nullptr

  // Strict: missing or null throws.
  bool requiredBool(std::string_view key) const;
  int64_t requiredInt(std::string_view key) const;     // a JSON integer, or a double that is whole
  double requiredDouble(std::string_view key) const;   // any JSON number
  std::string requiredString(std::string_view key) const;
  JsonObjectReader requiredObject(std::string_view key) const;
  const nlohmann::json& requiredArray(std::string_view key) const;

  // Optional: missing or null gives nullopt; wrong type throws.
  std::optional<bool> optionalBool(std::string_view key) const;
  std::optional<int64_t> optionalInt(std::string_view key) const;
  std::optional<double> optionalDouble(std::string_view key) const;
  std::optional<std::string> optionalString(std::string_view key) const;
  std::optional<JsonObjectReader> optionalObject(std::string_view key) const;
  const nlohmann::json* optionalArray(std::string_view key) const;

  // Tolerant: missing or null gives the default; wrong type throws.
  bool boolOr(std::string_view key, bool fallback) const;
  int64_t intOr(std::string_view key, int64_t fallback) const;
  double doubleOr(std::string_view key, double fallback) const;
  std::string stringOr(std::string_view key, std::string fallback) const;

  // Decodes every element of an array member with the given function; the element's path is passed.
  template <typename T>
  std::vector<T> requiredArrayOf(std::string_view key,
                                 const std::function<T(const nlohmann::json&, const std::string&)>& decode) const {
    std::vector<T> out;
    const auto& array = requiredArray(key);
    out.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) out.push_back(decode(array[i], elementPath(key, i)));
    return out;
  }

  const std::string& path() const { return path_; }
  std::string keyPath(std::string_view key) const;
  std::string elementPath(std::string_view key, std::size_t index) const;
  [[noreturn]] void fail(std::string_view key, std::string_view problem) const;

 private:
  const nlohmann::json* value_;
  std::string path_;
};

}  // namespace platform
