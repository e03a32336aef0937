#include "Platform/Json/JsonStreamWriter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/TextScanning.h"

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

// Whether any byte of the eight at `at` needs an escape or is not ASCII.
bool wordNeedsCare(const char* at) {
  using TextScanning::detail::kEveryByte;
  using TextScanning::detail::kEveryHighBit;
  using TextScanning::detail::zeroBytes;
  uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  const uint64_t controls = (word - kEveryByte * 0x20) & ~word & kEveryHighBit;
  return ((word & kEveryHighBit) | controls | zeroBytes(word ^ (kEveryByte * '"')) |
          zeroBytes(word ^ (kEveryByte * '\\')) | zeroBytes(word ^ (kEveryByte * '/'))) != 0;
}

void appendEscape(std::string& out, unsigned char c, unsigned char length) {
  static constexpr char kHex[] = "0123456789abcdef";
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

}  // namespace

void appendString(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.reserve(start + text.size() + 2);
  out += '"';
  bool ascii = true;
  // Runs without escapes are copied whole; plain words are passed eight bytes at a time.
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::endian::native == std::endian::little && i + 8 <= text.size() && !wordNeedsCare(text.data() + i)) {
      i += 8;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      ascii = false;
      ++i;
      continue;
    }
    const unsigned char length = kEscapeLengths[c];
    if (length != 0) {
      out.append(text.data() + run, i - run);
      run = i + 1;
      appendEscape(out, c, length);
    }
    ++i;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
  if (!ascii && !TextScanning::isValidUTF8(text)) {
    out.resize(start);
    throw JsonEncodingError("Invalid string value: the text is not valid UTF-8");
  }
}

}  // namespace platform::JsonStreamWriter
