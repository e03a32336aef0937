#pragma once
// Scanning of UTF-8 lines without copying, for readers that run over every line of files of many
// megabytes. ASCII takes a fast path; the Unicode tables are consulted only next to non-ASCII bytes.
// "Characters" are grapheme clusters, as everywhere in the system's text handling: a "," or a quote
// followed by a combining mark is not that punctuation character. Ill-formed UTF-8 is never white space
// and never joins a neighbour.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform::TextScanning {

// White space: Unicode Zs and tab. Line breaks: LF, CR, VT, FF, U+0085, U+2028, U+2029.
std::string_view trimWhitespace(std::string_view text);
std::string_view trimWhitespaceAndNewlines(std::string_view text);
// Byte offset of the first white-space character (not line break) at or after `from`; text.size() when none.
std::size_t firstWhitespaceOffset(std::string_view text, std::size_t from = 0);
// Byte offset just past the run of white space that starts at `from`.
std::size_t skipWhitespace(std::string_view text, std::size_t from);
// Byte offset where the run of white space that ends at `end` begins.
std::size_t skipWhitespaceBackward(std::string_view text, std::size_t end);

// Whether a character ends at the byte offset: nothing on one side joins the other (a Prepend before
// it, an Extend, ZWJ or SpacingMark after it, CR before LF). The start and the end of the text are
// boundaries. Emoji and regional-indicator sequences are not followed; no caller looks for those.
bool isCharacterBoundary(std::string_view text, std::size_t offset);
// Whether the ASCII byte at `offset` is a character of its own.
inline bool isStandaloneCharacter(std::string_view text, std::size_t offset);
// The text begins with the characters of the prefix, the last of them not joined by what follows.
bool startsWithCharacters(std::string_view text, std::string_view prefix);
// The first offset at or after `from` where the ASCII character `c` stands alone; npos when none.
std::size_t findCharacter(std::string_view text, char c, std::size_t from = 0);

// The first non-empty piece of the text between ASCII separator bytes (an empty piece is skipped: ",,a,b"
// gives "a"); empty when every piece is empty.
std::string_view firstNonEmptyPiece(std::string_view text, char separator);

// Strict UTF-8 validity, eight ASCII bytes at a time.
bool isValidUTF8(std::string_view bytes);
// Where the text stops being readable text, scanning from `from`: the offset of the first NUL byte or
// ill-formed UTF-8 sequence (one cut short by the end of the text included); text.size() when none.
std::size_t firstNonTextOffset(std::string_view bytes, std::size_t from = 0);

// The first `count` characters (grapheme clusters), or the whole text when it has fewer. The work is
// bounded by the prefix, not by the length of the text.
std::string_view characterPrefix(std::string_view text, std::size_t count);

// The first offset at or after `from` that holds one of the ASCII bytes `Bytes`, text.size() when there
// is none; eight bytes at a time, for the punctuation of long lines and the markup of cue text.
template <char... Bytes>
std::size_t findAnyOf(std::string_view text, std::size_t from = 0);


namespace detail {
bool isStandaloneCharacterSlow(std::string_view text, std::size_t offset);

inline constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
inline constexpr uint64_t kEveryHighBit = 0x8080808080808080ULL;
// The high bit of every zero byte of the word is set, and only false alarms above the first of them
// (left by the borrow): the lowest flag is exact.
constexpr uint64_t zeroBytes(uint64_t word) { return (word - kEveryByte) & ~word & kEveryHighBit; }
}  // namespace detail

template <char... Bytes>
std::size_t findAnyOf(std::string_view text, std::size_t from) {
  static_assert(sizeof...(Bytes) > 0 && ((static_cast<unsigned char>(Bytes) < 0x80) && ...));
  if (from >= text.size()) return text.size();
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= text.size()) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      const uint64_t found = (detail::zeroBytes(word ^ (detail::kEveryByte * static_cast<unsigned char>(Bytes))) | ...);
      if (found) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
      i += 8;
    }
  }
  while (i < text.size() && ((text[i] != Bytes) && ...)) ++i;
  return i;
}

inline bool isStandaloneCharacter(std::string_view text, std::size_t offset) {
  // Printable ASCII between ASCII neighbours always stands alone.
  const auto byte = static_cast<unsigned char>(text[offset]);
  const bool asciiBefore = offset == 0 || static_cast<unsigned char>(text[offset - 1]) < 0x80;
  const bool asciiAfter = offset + 1 >= text.size() || static_cast<unsigned char>(text[offset + 1]) < 0x80;
  if (byte >= 0x20 && byte < 0x7F && asciiBefore && asciiAfter) return true;
  return detail::isStandaloneCharacterSlow(text, offset);
}

}  // namespace platform::TextScanning
