#include "Platform/Json/JsonStreamWriter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/TextScanning.h"

namespace platform::JsonStreamWriter {
namespace {

// For each ASCII character its escape and the escape's length, 0 when it is written as it is. Kept as
// constant data: an escape put together on the stack and copied at once stalls the copy.
struct EscapeTable {
  char texts[128][6] = {};
  unsigned char lengths[128] = {};
};

constexpr EscapeTable makeEscapeTable() {
  constexpr char kHex[] = "0123456789abcdef";
  EscapeTable table;
  for (int c = 0; c < 0x20; ++c) {
    const char text[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0F]};
    for (int k = 0; k < 6; ++k) table.texts[c][k] = text[k];
    table.lengths[c] = 6;
  }
  const char shortOnes[][2] = {{'"', '"'},  {'\\', '\\'}, {'/', '/'},  {'\n', 'n'},
                               {'\r', 'r'}, {'\t', 't'},  {'\b', 'b'}, {'\f', 'f'}};
  for (const auto& [c, letter] : shortOnes) {
    table.texts[static_cast<unsigned char>(c)][0] = '\\';
    table.texts[static_cast<unsigned char>(c)][1] = letter;
    table.lengths[static_cast<unsigned char>(c)] = 2;
  }
  return table;
}

constexpr EscapeTable kEscapes = makeEscapeTable();

// The high bit of each byte of the word that needs an escape: a control character, a quote, a
// backslash or a "/". The lowest flag is exact (there may be false alarms above it), as with zeroBytes.
uint64_t escapedBytes(uint64_t word) {
  using TextScanning::detail::kEveryByte;
  using TextScanning::detail::kEveryHighBit;
  using TextScanning::detail::zeroBytes;
  const uint64_t controls = (word - kEveryByte * 0x20) & ~word & kEveryHighBit;
  return controls | zeroBytes(word ^ (kEveryByte * '"')) | zeroBytes(word ^ (kEveryByte * '\\')) |
         zeroBytes(word ^ (kEveryByte * '/'));
}

}  // namespace

void appendString(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.reserve(start + text.size() + 2);
  out += '"';
  const char* const data = text.data();
  const std::size_t size = text.size();
  // Any byte with its high bit set, for the UTF-8 check at the end; bytes of UTF-8 need no escape.
  uint64_t highBits = 0;
  // Runs without escapes are copied whole; the text is looked at eight bytes at a time.
  std::size_t run = 0;
  std::size_t i = 0;
  const auto escape = [&](std::size_t at) {
    const auto c = static_cast<unsigned char>(data[at]);
    out.append(data + run, at - run);
    out.append(kEscapes.texts[c], kEscapes.lengths[c]);
    run = at + 1;
  };
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= size) {
      uint64_t word = 0;
      std::memcpy(&word, data + i, sizeof word);
      highBits |= word;
      const uint64_t escaped = escapedBytes(word);
      if (escaped == 0) {
        i += 8;
        continue;
      }
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(escaped)) / 8;
      escape(at);
      i = at + 1;
    }
  }
  for (; i < size; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c >= 0x80) {
      highBits |= TextScanning::detail::kEveryHighBit;
    } else if (kEscapes.lengths[c] != 0) {
      escape(i);
    }
  }
  out.append(data + run, size - run);
  out += '"';
  if ((highBits & TextScanning::detail::kEveryHighBit) != 0 && !TextScanning::isValidUTF8(text)) {
    out.resize(start);
    throw JsonEncodingError("Invalid string value: the text is not valid UTF-8");
  }
}

}  // namespace platform::JsonStreamWriter
