#pragma once
// Byte-level UTF-8 stepping shared by the text sources. ICU's own macros take 32-bit offsets; these take
// std::size_t so that no length is ever narrowed.
// Ill-formed input is split into maximal subparts (one U+FFFD each), the same way ICU's converters do.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::UTF8 {

inline constexpr char32_t replacementCharacter = U'\uFFFD';

struct Step {
  char32_t codePoint = replacementCharacter;  // U+FFFD when !valid
  std::size_t length = 1;                     // bytes consumed, at least 1
  bool valid = false;
};

// Decodes the sequence that starts at bytes[at]; at must be < bytes.size().
inline Step decodeStep(std::string_view bytes, std::size_t at) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byteAt(at);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t trailCount = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailCount = 1;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailCount = 2;
    value = lead & 0x0Fu;
    if (lead == 0xE0) secondLow = 0xA0;   // overlong
    if (lead == 0xED) secondHigh = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailCount = 3;
    value = lead & 0x07u;
    if (lead == 0xF0) secondLow = 0x90;   // overlong
    if (lead == 0xF4) secondHigh = 0x8F;  // above U+10FFFF
  } else {
    return {};
  }

  std::size_t length = 1;
  for (std::size_t k = 0; k < trailCount; ++k) {
    const std::size_t i = at + length;
    if (i >= bytes.size()) return {replacementCharacter, length, false};
    const unsigned char trail = byteAt(i);
    const unsigned char low = k == 0 ? secondLow : 0x80;
    const unsigned char high = k == 0 ? secondHigh : 0xBF;
    if (trail < low || trail > high) return {replacementCharacter, length, false};
    value = (value << 6) | (trail & 0x3Fu);
    ++length;
  }
  return {value, length, true};
}

// A byte that continues a multi-byte sequence (10xxxxxx): never the start of a code point.
inline constexpr bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

inline bool isScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Appends c as UTF-8; anything that is not a Unicode scalar value becomes U+FFFD.
inline void append(std::string& out, char32_t c) {
  if (!isScalarValue(c)) c = replacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string fromUTF16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    append(out, c);
  }
  return out;
}

}  // namespace platform::UTF8
