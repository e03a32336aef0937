#pragma once
// The JSON value of agent tool parameters and call arguments: text, number (always a double), Boolean,
// array, object or null. Copied and compared by value; texts compare as canonically equivalent
// Unicode, numbers by IEEE equality, and values of different cases are never equal.
//
// Two JSON forms: the plain one of toFoundation/fromFoundation (what goes to and comes from the model)
// and the tagged one of toJson/fromJson ({"string":{"_0":"text"}}, {"null":{}}), which a host uses
// to keep values.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarn {

class AnySendableValue {
 public:
  using Array = std::vector<AnySendableValue>;
  using Object = std::map<std::string, AnySendableValue>;
  struct Null {
    friend bool operator==(Null, Null) { return true; }
  };
  enum class Case { string, number, boolean, array, object, null };

  AnySendableValue() : storage_(Null{}) {}
  static AnySendableValue string(std::string text) {
    return AnySendableValue(std::in_place_type<std::string>, std::move(text));
  }
  static AnySendableValue number(double value) { return AnySendableValue(std::in_place_type<double>, value); }
  static AnySendableValue boolean(bool value) { return AnySendableValue(std::in_place_type<bool>, value); }
  static AnySendableValue array(Array elements) {
    return AnySendableValue(std::in_place_type<Array>, std::move(elements));
  }
  static AnySendableValue object(Object members) {
    return AnySendableValue(std::in_place_type<Object>, std::move(members));
  }
  static AnySendableValue null() { return AnySendableValue(); }

  Case kind() const { return static_cast<Case>(storage_.index()); }
  const std::string* asString() const { return std::get_if<std::string>(&storage_); }
  const double* asNumber() const { return std::get_if<double>(&storage_); }
  const bool* asBool() const { return std::get_if<bool>(&storage_); }
  const Array* asArray() const { return std::get_if<Array>(&storage_); }
  const Object* asObject() const { return std::get_if<Object>(&storage_); }
  bool isNull() const { return kind() == Case::null; }

  // Plain JSON; numbers stay floating-point, also when whole. Never fails.
  nlohmann::json toFoundation() const;
  // Any parsed JSON. The numbers 0 and 1 (integer or not) read as Booleans, so a model's 0 and 1 reach
  // tools as false and true, as hosts' tool code expects; what is not recognised becomes null. Never
  // fails.
  static AnySendableValue fromFoundation(const nlohmann::json& value);
  static Object objectFromFoundation(const nlohmann::json& value);  // empty unless an object

  // Text for texts, "true"/"false", whole numbers as integer digits, other numbers in shortest
  // round-trip form; none for arrays, objects and null.
  std::optional<std::string> stringValue() const;
  // Booleans, and texts ("true", "1", "yes" in any case are true, every other text false).
  std::optional<bool> boolValue() const;
  // Finite numbers within the signed 64-bit range, truncated; texts of a signed decimal integer.
  std::optional<int64_t> intValue() const;

  // The tagged form. Throws platform::JsonEncodingError for a number that is NaN or infinite.
  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError, naming the path, for anything but the tagged form.
  static AnySendableValue fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const AnySendableValue& a, const AnySendableValue& b);

 private:
  using Storage = std::variant<std::string, double, bool, Array, Object, Null>;
  template <typename T, typename Payload>
  AnySendableValue(std::in_place_type_t<T> tag, Payload&& payload) : storage_(tag, std::forward<Payload>(payload)) {}

  Storage storage_;
};

// Maps of values (tool parameters and call arguments) compare as values do.
bool sameMembers(const AnySendableValue::Object& a, const AnySendableValue::Object& b);

}  // namespace tarn
