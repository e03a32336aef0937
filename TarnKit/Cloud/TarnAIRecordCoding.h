/*
 * Each of the four jobs is an overload set chosen by member type: decodeValue, encodeValue,
 * valuesEqual and hashValue. The overload for records unpacks R::fields() with std::apply and
 * folds over it, calling the same set for each member, which is how records nest inside records
 * and lists. Decoding also carries a path down the tree, so that the error thrown at the first bad
 * value says where it sits. A new member type needs an overload in every set that its records use,
 * declared ahead of the templates that call it.
 */
#pragma once
// Strict JSON coding, equality and hashing of the AI catalog's records, driven by one table of fields
// per record: a record lists its members once, as `static constexpr auto fields()` returning a tuple of
// field(key, &Record::member), and decoding, encoding, equality and hashing all walk that table.
//
// A member of type std::optional<X> is optional (absent or null reads as absent, absent is not
// written); any other member is required (missing or null fails). A present value of the wrong JSON
// type fails either way: integers are JSON integers (or whole numbers) within the signed 64-bit range,
// so 1.5 and 2^63 fail; doubles are any number; Booleans are true or false only. Texts compare under
// canonical equivalence and hash by their composed form; numbers compare by value, -0 as 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn::TarnAIRecordCoding {

// Keeps the member's type as a template argument, so the walks below pick the overload for each
// member at compile time.
template <typename Record, typename Member>
struct Field {
  const char* key;
  Member Record::*member;
};

template <typename Record, typename Member>
constexpr Field<Record, Member> field(const char* key, Member Record::*member) {
  return {key, member};
}

// Any type with a static fields() counts as a record. The constraint keeps the record overloads
// from competing with those for texts, numbers and lists.
template <typename T>
concept CodedRecord = requires {
  T::fields();
};

// Lets decodeRecord and encodeRecord branch with if constexpr, so that dereferencing an optional
// is compiled just for members that are one.
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

[[noreturn]] inline void fail(const std::string& path, const char* problem) {
  throw platform::JsonDecodingError(path + " " + problem);
}

// The root has an empty path and adds no dot: "" with "name" gives "name", while "models[2]" with
// "name" gives "models[2].name".
inline std::string memberPath(const std::string& path, const char* key) {
  return path.empty() ? std::string(key) : path + "." + key;
}

inline void decodeValue(const nlohmann::json& value, const std::string& path, std::string& out) {
  if (!value.is_string()) fail(path, "is not a string");
  out = value.get<std::string>();
}

inline void decodeValue(const nlohmann::json& value, const std::string& path, bool& out) {
  if (!value.is_boolean()) fail(path, "is not true or false");
  out = value.get<bool>();
}

inline void decodeValue(const nlohmann::json& value, const std::string& path, int64_t& out) {
  // The unsigned case has to come first: the library also answers true to is_number_integer for
  // unsigned values, and reading 2^63 as int64_t there would wrap to a negative number instead of
  // failing.
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) fail(path, "is beyond the 64-bit range");
    out = static_cast<int64_t>(value.get<uint64_t>());
  } else if (value.is_number_integer()) {
    out = value.get<int64_t>();
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    // Whole numbers written with a fraction part are integers; 2^63 and beyond are not.
    if (!(number == std::floor(number)) || number < -9223372036854775808.0 || number >= 9223372036854775808.0) {
      fail(path, "is not a 64-bit integer");
    }
    out = static_cast<int64_t>(number);
  } else {
    fail(path, "is not a number");
  }
}

inline void decodeValue(const nlohmann::json& value, const std::string& path, double& out) {
  if (!value.is_number()) fail(path, "is not a number");
  out = value.get<double>();
}

inline void decodeValue(const nlohmann::json& value, const std::string& path, std::vector<std::string>& out) {
  if (!value.is_array()) fail(path, "is not an array");
  // Replaces what the caller's list held, so decoding never appends to old elements.
  out.clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    std::string element;
    // The index goes into the path, so a number in second place under "tags" fails as "tags[1] is
    // not a string".
    decodeValue(value[i], path + "[" + std::to_string(i) + "]", element);
    out.push_back(std::move(element));
  }
}

// Declared ahead because the overloads for nested records and record lists call it, while its own
// body needs those overloads to be declared first.
template <CodedRecord R>
R decodeRecord(const nlohmann::json& value, const std::string& path);

template <CodedRecord R>
void decodeValue(const nlohmann::json& value, const std::string& path, R& out) {
  out = decodeRecord<R>(value, path);
}

template <CodedRecord R>
void decodeValue(const nlohmann::json& value, const std::string& path, std::vector<R>& out) {
  if (!value.is_array()) fail(path, "is not an array");
  out.clear();
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i)
    out.push_back(decodeRecord<R>(value[i], path + "[" + std::to_string(i) + "]"));
}

// Looks up each table entry by key, in table order, so the first faulty member in that order is
// the one reported. Keys of the JSON object that the table doesn't name are ignored. The record is
// built locally and returned at the end, so a failure leaves no half-filled result with the
// caller.
template <CodedRecord R>
R decodeRecord(const nlohmann::json& value, const std::string& path) {
  if (!value.is_object()) fail(path.empty() ? std::string("the document") : path, "is not an object");
  // Value-initialised, so a member that the table leaves out keeps its default; records must
  // therefore be default constructible.
  R record{};
  std::apply(
      [&](const auto&... fields) {
        (
            [&](const auto& f) {
              using Member = std::remove_reference_t<decltype(record.*(f.member))>;
              const std::string keyPath = memberPath(path, f.key);
              auto it = value.find(f.key);
              // The end check has to precede the dereference. A null counts as absent here, which
              // gives both kinds of member the same test.
              const bool present = it != value.end() && !it->is_null();
              if constexpr (IsOptional<Member>::value) {
                if (present) {
                  // A present value still has to decode: for an optional integer, "x" throws
                  // rather than reading as absent.
                  typename Member::value_type inner{};
                  decodeValue(*it, keyPath, inner);
                  record.*(f.member) = std::move(inner);
                } else {
                  record.*(f.member) = std::nullopt;
                }
              } else {
                if (!present) fail(keyPath, "is missing");
                decodeValue(*it, keyPath, record.*(f.member));
              }
            }(fields),
            ...);
      },
      R::fields());
  return record;
}

template <CodedRecord R>
nlohmann::json encodeRecord(const R& record);

inline nlohmann::json encodeValue(const std::string& value) { return value; }
inline nlohmann::json encodeValue(bool value) { return value; }
inline nlohmann::json encodeValue(int64_t value) { return value; }
inline nlohmann::json encodeValue(double value) { return value; }
inline nlohmann::json encodeValue(const std::vector<std::string>& value) { return value; }
template <CodedRecord R>
nlohmann::json encodeValue(const R& value) {
  return encodeRecord(value);
}
template <CodedRecord R>
nlohmann::json encodeValue(const std::vector<R>& values) {
  nlohmann::json out = nlohmann::json::array();
  for (const R& value : values) out.push_back(encodeRecord(value));
  return out;
}

// The library's default object type sorts its keys, so the written order follows the key names and
// not the table. An absent optional leaves no key at all, which decodeRecord reads back as absent.
template <CodedRecord R>
nlohmann::json encodeRecord(const R& record) {
  nlohmann::json out = nlohmann::json::object();
  std::apply(
      [&](const auto&... fields) {
        (
            [&](const auto& f) {
              const auto& member = record.*(f.member);
              using Member = std::remove_cvref_t<decltype(member)>;
              if constexpr (IsOptional<Member>::value) {
                if (member) out[f.key] = encodeValue(*member);
              } else {
                out[f.key] = encodeValue(member);
              }
            }(fields),
            ...);
      },
      R::fields());
  return out;
}

inline bool valuesEqual(const std::string& a, const std::string& b) {
  // The byte comparison settles the common case without composing either text. Otherwise "é" as
  // one code point and as "e" plus a combining accent compose to the same bytes and are equal.
  return a == b || platform::UnicodeText::nfc(a) == platform::UnicodeText::nfc(b);
}
inline bool valuesEqual(bool a, bool b) { return a == b; }
inline bool valuesEqual(int64_t a, int64_t b) { return a == b; }
inline bool valuesEqual(double a, double b) { return a == b; }
// Declared ahead so that the list and optional templates below can find it for record elements.
template <CodedRecord R>
bool valuesEqual(const R& a, const R& b);
// Order counts: ["a", "b"] and ["b", "a"] differ. Elements go back through the overload set, so
// texts in a list also compare by canonical equivalence.
template <typename T>
bool valuesEqual(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!valuesEqual(a[i], b[i])) return false;
  }
  return true;
}
template <typename T>
bool valuesEqual(const std::optional<T>& a, const std::optional<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both sides agree on presence by now, so an absent a means two absent values, which are equal;
  // the dereferences run just when both hold a value.
  return !a || valuesEqual(*a, *b);
}
// The fold stops at the first differing member. Members outside the table take no part, here or in
// hashValue, which keeps the two consistent.
template <CodedRecord R>
bool valuesEqual(const R& a, const R& b) {
  return std::apply([&](const auto&... fields) { return (valuesEqual(a.*(fields.member), b.*(fields.member)) && ...); },
                    R::fields());
}

inline void hashValue(std::size_t& seed, const std::string& value) {
  // Must use the same composed form as valuesEqual, or two equal texts could land in different
  // hash buckets.
  platform::hashCombine(seed, std::hash<std::string>{}(platform::UnicodeText::nfc(value)));
}
inline void hashValue(std::size_t& seed, bool value) { platform::hashCombine(seed, value ? 1 : 0); }
inline void hashValue(std::size_t& seed, int64_t value) { platform::hashCombine(seed, std::hash<int64_t>{}(value)); }
inline void hashValue(std::size_t& seed, double value) {
  // -0.0 == 0 holds, so both zeros are hashed as 0.0, in line with their being equal.
  platform::hashCombine(seed, std::hash<double>{}(value == 0 ? 0.0 : value));
}
template <CodedRecord R>
void hashValue(std::size_t& seed, const R& value);
template <typename T>
void hashValue(std::size_t& seed, const std::vector<T>& values) {
  // The size goes in first to mark where a list ends. Two neighbouring lists ["a"] and [] feed 1,
  // "a", 0, while [] and ["a"] feed 0, 1, "a"; without sizes both would feed the same.
  platform::hashCombine(seed, values.size());
  for (const T& value : values) hashValue(seed, value);
}
template <typename T>
void hashValue(std::size_t& seed, const std::optional<T>& value) {
  // The presence flag separates an absent integer, which feeds 0, from a present 0, which feeds 1
  // and then the value's hash.
  platform::hashCombine(seed, value ? 1 : 0);
  if (value) hashValue(seed, *value);
}
template <CodedRecord R>
void hashValue(std::size_t& seed, const R& value) {
  // Each member is mixed into the running seed in table order, so reordering fields() can change
  // the hash.
  std::apply([&](const auto&... fields) { (hashValue(seed, value.*(fields.member)), ...); }, R::fields());
}

template <CodedRecord R>
std::size_t hashRecord(const R& value) {
  std::size_t seed = 0;
  hashValue(seed, value);
  return seed;
}

}  // namespace tarn::TarnAIRecordCoding
