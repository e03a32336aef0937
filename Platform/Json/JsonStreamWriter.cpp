#include "Platform/Json/JsonStreamWriter.h"

#include <array>

#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/UTF8.h"

namespace platform::JsonStreamWriter {
namespace {

// For each ASCII character, the length of its escape, or 0 when it is written as it is.
constexpr std::array<unsigned char, 128> makeEscapeLengths() {
  std::array<unsigned char, 128> lengths{};
  for (int c = 0; c < 0x20; ++c) lengths[c] = 6;
  for (char c : {'"', '\\', '/', '\n', '\r', '\t', '\b', '\f'}) lengths[static_cast<unsigned char>(c)] = 2;
  return lengths;
}

constexpr std::array<unsigned char, 128> kEscapeLengths = makeEscapeLengths();

bool isValidUTF8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const UTF8::Step step = UTF8::decodeStep(text, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

}  // namespace

void appendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t start = out.size();
  out += '"';
  bool ascii = true;
  // Runs without escapes are copied whole.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      ascii = false;
      continue;
    }
    const unsigned char length = kEscapeLengths[c];
    if (length == 0) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    char escape[6] = {'\\', static_cast<char>(c), '0', '0', '0', '0'};
    switch (c) {
      case '\n':
        escape[1] = 'n';
        break;
      case '\r':
        escape[1] = 'r';
        break;
      case '\t':
        escape[1] = 't';
        break;
      case '\b':
        escape[1] = 'b';
        break;
      case '\f':
        escape[1] = 'f';
        break;
      default:
        if (length == 6) {
          escape[1] = 'u';
          escape[4] = kHex[c >> 4];
          escape[5] = kHex[c & 0x0F];
        }
    }
    out.append(escape, length);
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
  if (!ascii && !isValidUTF8(text)) {
    out.resize(start);
    throw JsonEncodingError("Invalid string value: the text is not valid UTF-8");
  }
}

}  // namespace platform::JsonStreamWriter
