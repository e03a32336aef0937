/*
 * Turns JSON text into a value tree, then hands out the members of its objects with their types
 * checked. parse feeds the parser's events to a builder that fills the tree in place, and a
 * refused event or malformed text ends as nullopt. JsonObjectReader wraps one object without
 * owning it: typed reads look the key up through raw and throw a JsonDecodingError naming the key
 * path when the type is wrong. The required and fallback forms are thin layers over the optional
 * ones, so they differ only in how they treat a missing key or a null.
 */
#include "Platform/Json/JsonReader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace platform {
namespace JsonReader {

// Matches the writer's limit, so that every value read can be written back; deeper nesting is refused
// before it is built, which keeps hostile input from exhausting the stack of code that walks the value.
constexpr std::size_t maximumDepth = 512;

namespace {

// Builds the value from the parser's events and refuses, as they arrive, nesting deeper than the limit
// and numbers too large for a double (the parser gives them as infinities; they are no JSON values of
// ours). Every event costs constant work, so reading stays linear in the length of the text; nlohmann's
// filtering callback instead rescans the parent container at every closing bracket.
class ValueBuilder {
 public:
  using json = nlohmann::json;

  json& result() { return root_; }

  bool null() { return place(nullptr); }
  bool boolean(bool value) { return place(value); }
  bool number_integer(json::number_integer_t value) { return place(value); }
  bool number_unsigned(json::number_unsigned_t value) { return place(value); }
  bool number_float(json::number_float_t value, const json::string_t&) {
    if (!std::isfinite(value)) return false;
    return place(value);
  }
  bool string(json::string_t& value) { return place(std::move(value)); }
  bool binary(json::binary_t& value) { return place(json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(json::value_t::object); }
  // Finds the member, or inserts it as null, and remembers its address; the value arrives with a
  // later event, and put stores it there.
  bool key(json::string_t& name) {
    // A repeated name keeps its last value, as nlohmann's own parser does.
    member_ = &(*open_.back())[name];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_array() { return close(); }

  // Returning false makes sax_parse return false too, so malformed text reaches the caller of
  // parse as nullopt.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // Stores a value where the parser currently stands and returns its address: the root when
  // nothing is open, the end of the innermost array, or the member that key last chose. For
  // [1,{"a":2}] the 1 is appended to the root array, an empty object is appended after it and
  // opened, and the 2 goes into its member a.
  template <typename Value>
  json* put(Value&& value) {
    if (open_.empty()) {
      // Parentheses, not braces: nlohmann can take a braced value as a one-element initializer
      // list and wrap it in an array.
      root_ = json(std::forward<Value>(value));
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.get_ref<json::array_t&>().emplace_back(std::forward<Value>(value));
      return &container.get_ref<json::array_t&>().back();
    }
    *member_ = json(std::forward<Value>(value));
    return member_;
  }

  template <typename Value>
  bool place(Value&& value) {
    put(std::forward<Value>(value));
    return true;
  }

  bool open(json::value_t type) {
    // The count excludes the container about to open, so 512 nested ones pass and the 513th stops
    // the parse.
    if (open_.size() >= maximumDepth) return false;
    // put runs before the push, while the parent is still the innermost container. Given just a
    // type, it creates an empty container, whose address then becomes the new innermost one.
    open_.push_back(put(type));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  json root_;
  // The containers being filled, outermost first. Pointers stay valid: a container only grows while it
  // is the innermost one, and every element pointed to lies in an outer container that is not growing.
  std::vector<json*> open_;
  // Read only while an object is innermost. It may be stale after an inner object closes, but the
  // parser reports a key before each value of an object, so put finds it fresh.
  json* member_ = nullptr;
};

}  // namespace

std::optional<nlohmann::json> parse(std::string_view text) {
  try {
    ValueBuilder builder;
    // Strict mode makes anything but whitespace after the value a failure, and comments count as
    // malformed text.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false)) {
      return std::nullopt;
    }
    // result returns a reference, so without the move the whole tree would be copied out of the
    // builder.
    return std::move(builder.result());
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::optional<int64_t> integerValue(const nlohmann::json& value) {
  // This test must come first: is_number_integer is also true for unsigned values, and reading one
  // above INT64_MAX as int64_t would turn it negative.
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<uint64_t>();
    if (unsignedValue > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(unsignedValue);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

// The pointer leads into the given object, so it is good only while that object lives and the
// member is not changed.
const std::string* stringMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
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
    // Binary and discarded values end here; JSON text does not produce them, but a value built in
    // code can hold them.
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
      // 25.0 passes as 25, while 2.5 is refused rather than rounded.
      if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
      // Converting a double outside the target range is undefined, so the bounds are tested before
      // the cast. -2^63 is exactly a double and is allowed; the largest int64 is not one, hence
      // the upper test against 2^63 with >=.
      if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
      return static_cast<int64_t>(d);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// Keeps a pointer to the value, not a copy: the value must outlive this reader and every reader or
// array obtained from it. The error text uses path_ because the parameter has already been moved
// from.
JsonObjectReader::JsonObjectReader(const nlohmann::json& value, std::string path)
    : value_(&value), path_(std::move(path)) {
  if (!value.is_object()) {
    const std::string problem = expected("an object", value);
    throw JsonDecodingError(path_.empty() ? problem : fmt::format("{}: {}", path_, problem));
  }
}

// The single lookup behind the typed reads, and the place where a null member is made equal to a
// missing one.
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

// With the path "a", the key "items" and the index 2 this gives "a.items[2]".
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
  // Two different messages: a text fails here with the kind of value found, while a number such as
  // 2.5 or 2^63 gets past this test and fails below with the number itself quoted.
  if (!value->is_number()) fail(key, expected("an integer", *value));
  const auto integer = integerOf(*value);
  if (!integer) fail(key, fmt::format("expected a 64-bit integer, found {}", value->dump()));
  return integer;
}

std::optional<double> JsonObjectReader::optionalDouble(std::string_view key) const {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  if (!value->is_number()) fail(key, expected("a number", *value));
  // Integers are accepted and converted, so one beyond 2^53 may lose its last digits.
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
  // The constructor does the type check, and its error carries the same key path that fail would
  // have given.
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

// Turns an empty optional into an error. The optional read is evaluated first, as the argument, so
// a wrong type has already thrown its own message and only a missing or null member gets here
// empty.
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

// The reference leads into the document the reader was made from, not into the reader.
const nlohmann::json& JsonObjectReader::requiredArray(std::string_view key) const {
  const auto* value = optionalArray(key);
  if (!value) fail(key, "required value is missing or null");
  return *value;
}

// --- Tolerant.

bool JsonObjectReader::boolOr(std::string_view key, bool fallback) const {
  // The fallback replaces only a missing or null member; a wrong type has thrown before value_or
  // runs.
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
