#pragma once
// Property lists (XML or binary) through libplist, as a small value type of our own.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.h"

namespace platform {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue>;
using PlistData = std::vector<uint8_t>;

class PlistValue {
 public:
  using Storage = std::variant<std::string, int64_t, double, bool, Date, PlistData, PlistArray, PlistDictionary>;

  PlistValue() : storage_(std::string()) {}
  template <typename T>
  requires std::is_constructible_v<Storage, T> PlistValue(T value) : storage_(std::move(value)) {}
  PlistValue(const char* text) : storage_(std::string(text)) {}

  const Storage& storage() const { return storage_; }
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&storage_);
  }

  friend bool operator==(const PlistValue&, const PlistValue&) = default;

 private:
  Storage storage_;
};

enum class PlistFormat { xml, binary };

// A value that cannot be written as a property list (a string or key that holds NUL or is not UTF-8,
// or nesting deeper than any list that could be read back).
class PropertyListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace PropertyList {

// nullopt when the bytes are not a property list (XML or binary), or one nested or expanding beyond
// what a real list holds. Integers keep 64 bits; keyed-archive UIDs read as integers; ill-formed UTF-8
// in strings and keys reads as U+FFFD.
std::optional<PlistValue> parse(std::string_view bytes);
// nullopt when the file cannot be read or is not a property list.
std::optional<PlistValue> readFile(const std::string& path);
// Dates are written in whole seconds in XML; dates outside about 1933-2069 are written as the nearest
// end of that range. Throws PropertyListError.
std::string serialize(const PlistValue& value, PlistFormat format = PlistFormat::xml);

}  // namespace PropertyList
}  // namespace platform
