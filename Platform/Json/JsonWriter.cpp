#include "Platform/Json/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Platform/Numbers/NumberText.h"

namespace platform::JsonWriter {
namespace {

// Deeper values are refused rather than risking the stack; no document of ours comes near it.
constexpr int maximumDepth = 512;

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

void writeString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8SequenceLength(text, i);
      if (length == 0) throw JsonEncodingError("Invalid string value: the text is not valid UTF-8");
      out.append(text, i, length);
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

void writeDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    throw JsonEncodingError(
        fmt::format("Invalid number value: {} cannot be written in JSON", NumberText::doubleWithFraction(value)));
  }
  // The "at least one fraction digit" form with a ".0" ending dropped: integer digits for whole numbers
  // below 2^53, plain decimals from 1e-4 up, and a shortest exponent form that reads back the same beyond.
  std::string text = NumberText::doubleWithFraction(value);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  out += text;
}

class Writer {
 public:
  explicit Writer(JsonStyle style) : pretty_(style == JsonStyle::pretty) {}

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
      case nlohmann::json::value_t::number_unsigned:
        out_ += fmt::to_string(value.get<uint64_t>());
        return;
      case nlohmann::json::value_t::number_float:
        writeDouble(out_, value.get<double>());
        return;
      case nlohmann::json::value_t::string:
        writeString(out_, value.get_ref<const std::string&>());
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
    for (auto it = object.begin(); it != object.end(); ++it) members.emplace_back(it.key(), &it.value());
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    out_ += '{';
    bool first = true;
    for (const auto& [key, member] : members) {
      if (!first) out_ += ',';
      first = false;
      if (pretty_) newLine(depth);
      writeString(out_, key);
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
