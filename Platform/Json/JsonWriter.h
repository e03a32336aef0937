#pragma once
// Our own JSON writer. Rules: object keys sorted by code point at every level; every "/" escaped as
// "\/"; non-ASCII written as raw UTF-8; whole-number doubles without a fraction (25, not 25.0); other
// doubles in shortest round-trip form; a non-finite number is an encoding error (never null).
// Callers leave absent optionals out of the value; a null in the value is written as null.
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class JsonEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class JsonStyle {
  compact,  // one line, no blanks
  pretty,   // one member per line, two-space indent, "key" : value
};

namespace JsonWriter {

// Throws JsonEncodingError for a non-finite number or a string that is not valid UTF-8.
std::string write(const nlohmann::json& value, JsonStyle style = JsonStyle::compact);

}  // namespace JsonWriter
}  // namespace platform
