/*
 * Writes a JSON value as text, recursing through arrays and objects and appending to one buffer.
 * Strings and keys go through JsonStreamWriter::appendString and doubles through writeDouble, so
 * escaping and number form are each decided in one place. Anything JSON cannot hold, and nesting
 * beyond the limit, throws JsonEncodingError; the partial text is dropped with the Writer, so the
 * caller gets a complete document or none.
 */
#include "Platform/Json/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Platform/Json/JsonStreamWriter.h"
#include "Platform/Numbers/NumberText.h"

namespace platform::JsonWriter {
namespace {

// Deeper values are refused rather than risking the stack; no document of ours comes near it.
constexpr int maximumDepth = 512;

void writeDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    throw JsonEncodingError(
        fmt::format("Invalid number value: {} cannot be written in JSON", NumberText::doubleWithFraction(value)));
  }
  // The "at least one fraction digit" form with a ".0" ending dropped: integer digits for whole numbers
  // below 2^53, plain decimals from 1e-4 up, and a shortest exponent form that reads back the same beyond.
  std::string text = NumberText::doubleWithFraction(value);
  // "25.0" becomes "25", and "0.5" stays as it is. The length test keeps the subtraction from
  // wrapping on very short text.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  out += text;
}

class Writer {
 public:
  explicit Writer(JsonStyle style) : pretty_(style == JsonStyle::pretty) {}

  // depth is the number of containers around the value. Scalars ignore it; arrays and objects pass
  // on one more, so a top-level array has depth 1 and 512 nested containers are still written.
  void write(const nlohmann::json& value, int depth) {
    switch (value.type()) {
      case nlohmann::json::value_t::null:
        out_ += "null";
        return;
      case nlohmann::json::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        return;
      case nlohmann::json::value_t::number_integer:
        out_ += fmt::to_string(value.get<int64_t>());
        return;
      // Kept apart from the signed case so that values above the int64 range are written
      // correctly.
      case nlohmann::json::value_t::number_unsigned:
        out_ += fmt::to_string(value.get<uint64_t>());
        return;
      case nlohmann::json::value_t::number_float:
        writeDouble(out_, value.get<double>());
        return;
      case nlohmann::json::value_t::string:
        JsonStreamWriter::appendString(out_, value.get_ref<const std::string&>());
        return;
      case nlohmann::json::value_t::array:
        writeArray(value, depth + 1);
        return;
      case nlohmann::json::value_t::object:
        writeObject(value, depth + 1);
        return;
      case nlohmann::json::value_t::binary:
        throw JsonEncodingError("Invalid value: binary data cannot be written in JSON");
      case nlohmann::json::value_t::discarded:
        break;
    }
    throw JsonEncodingError("Invalid value: a discarded value cannot be written in JSON");
  }

  std::string take() { return std::move(out_); }

 private:
  void checkDepth(int depth) const {
    if (depth > maximumDepth) throw JsonEncodingError("Too many nested arrays or objects");
  }

  void newLine(int depth) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  void writeArray(const nlohmann::json& array, int depth) {
    checkDepth(depth);
    // Empty containers are closed at once, so the pretty style does not put a line break inside
    // them.
    if (array.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const auto& element : array) {
      if (!first) out_ += ',';
      first = false;
      if (pretty_) newLine(depth);
      write(element, depth);
    }
    // The closing bracket goes one level back, under the line that opened it. In pretty style
    // {"a":[1]} puts "a" after two blanks, 1 after four, the "]" after two and the "}" after none.
    if (pretty_) newLine(depth - 1);
    out_ += ']';
  }

  void writeObject(const nlohmann::json& object, int depth) {
    checkDepth(depth);
    if (object.empty()) {
      out_ += "{}";
      return;
    }
    // Sorted here rather than trusting the container's order: byte order of UTF-8 is code point order.
    std::vector<std::pair<std::string_view, const nlohmann::json*>> members;
    members.reserve(object.size());
    // Only views of the keys and pointers to the members are collected, so nothing is copied; they
    // hold because the object is not changed while it is written.
    for (auto it = object.begin(); it != object.end(); ++it) members.emplace_back(it.key(), &it.value());
    // string_view compares char data as unsigned bytes, which puts non-ASCII keys after ASCII
    // ones.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    out_ += '{';
    bool first = true;
    for (const auto& [key, member] : members) {
      if (!first) out_ += ',';
      first = false;
      if (pretty_) newLine(depth);
      JsonStreamWriter::appendString(out_, key);
      out_ += pretty_ ? " : " : ":";
      write(*member, depth);
    }
    if (pretty_) newLine(depth - 1);
    out_ += '}';
  }

  bool pretty_;
  std::string out_;
};

}  // namespace

std::string write(const nlohmann::json& value, JsonStyle style) {
  Writer writer(style);
  writer.write(value, 0);
  return writer.take();
}

}  // namespace platform::JsonWriter
