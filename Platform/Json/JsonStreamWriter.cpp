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
    const unsigned char length = kEscapes.lengths[c];
    if (length != 0) {
      out.append(text.data() + run, i - run);
      run = i + 1;
      out.append(kEscapes.texts[c], length);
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
