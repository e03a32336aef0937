#include "Platform/Text/TextScanning.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Platform/Text/UTF8.h"
#include "Platform/Text/UnicodeText.h"

namespace platform::TextScanning {
namespace {

constexpr bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
constexpr bool isAsciiControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

unsigned char byteAt(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// The well-formed code point that ends just before `end`; an invalid step otherwise.
UTF8::Step stepBefore(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && isContinuation(byteAt(text, start))) --start;
  const UTF8::Step step = UTF8::decodeStep(text, start);
  if (!step.valid || start + step.length != end) return UTF8::Step{UTF8::replacementCharacter, 1, false};
  return step;
}

int32_t graphemeBreakProperty(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// Function objects rather than functions, so that the trimming loops inline the ASCII tests.
struct IsWhitespace {
  bool operator()(char32_t c) const {
    if (c < 0x80) return c == ' ' || c == '\t';
    return UnicodeText::isWhitespace(c);
  }
};

struct IsWhitespaceOrNewline {
  bool operator()(char32_t c) const {
    if (c < 0x80) return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    return UnicodeText::isWhitespaceOrNewline(c);
  }
};

template <typename Predicate>
std::string_view trim(std::string_view text, Predicate isTrimmed) {
  while (!text.empty()) {
    const unsigned char byte = byteAt(text, 0);
    if (byte < 0x80) {
      if (!isTrimmed(byte)) break;
      text.remove_prefix(1);
      continue;
    }
    const UTF8::Step step = UTF8::decodeStep(text, 0);
    if (!step.valid || !isTrimmed(step.codePoint)) break;
    text.remove_prefix(step.length);
  }
  while (!text.empty()) {
    const unsigned char byte = byteAt(text, text.size() - 1);
    if (byte < 0x80) {
      if (!isTrimmed(byte)) break;
      text.remove_suffix(1);
      continue;
    }
    const UTF8::Step step = stepBefore(text, text.size());
    if (!step.valid || !isTrimmed(step.codePoint)) break;
    text.remove_suffix(step.length);
  }
  return text;
}

}  // namespace

std::string_view trimWhitespace(std::string_view text) { return trim(text, IsWhitespace{}); }

std::string_view trimWhitespaceAndNewlines(std::string_view text) { return trim(text, IsWhitespaceOrNewline{}); }

std::size_t firstWhitespaceOffset(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size()) {
    const unsigned char byte = byteAt(text, i);
    if (byte < 0x80) {
      if (byte == ' ' || byte == '\t') return i;
      ++i;
      continue;
    }
    const UTF8::Step step = UTF8::decodeStep(text, i);
    if (step.valid && UnicodeText::isWhitespace(step.codePoint)) return i;
    i += step.length;
  }
  return text.size();
}

std::size_t skipWhitespace(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size()) {
    const unsigned char byte = byteAt(text, i);
    if (byte < 0x80) {
      if (byte != ' ' && byte != '\t') return i;
      ++i;
      continue;
    }
    const UTF8::Step step = UTF8::decodeStep(text, i);
    if (!step.valid || !UnicodeText::isWhitespace(step.codePoint)) return i;
    i += step.length;
  }
  return text.size();
}

std::size_t skipWhitespaceBackward(std::string_view text, std::size_t end) {
  std::size_t i = end;
  while (i > 0) {
    const unsigned char byte = byteAt(text, i - 1);
    if (byte < 0x80) {
      if (byte != ' ' && byte != '\t') return i;
      --i;
      continue;
    }
    const UTF8::Step step = stepBefore(text, i);
    if (!step.valid || !UnicodeText::isWhitespace(step.codePoint)) return i;
    i -= step.length;
  }
  return 0;
}

bool isCharacterBoundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset >= text.size()) return true;
  const unsigned char before = byteAt(text, offset - 1);
  const unsigned char after = byteAt(text, offset);
  if (before < 0x80 && after < 0x80) return !(before == '\r' && after == '\n');
  // Controls break on both sides; otherwise a Prepend joins what follows it and Extend, ZWJ and
  // SpacingMark join what precedes them.
  if (isAsciiControl(before) || isAsciiControl(after)) return true;
  if (after >= 0x80) {
    const UTF8::Step next = UTF8::decodeStep(text, offset);
    if (!next.valid) return true;
    const int32_t kind = graphemeBreakProperty(next.codePoint);
    if (kind == U_GCB_CONTROL || kind == U_GCB_CR || kind == U_GCB_LF) return true;
    if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK) return false;
  }
  if (before >= 0x80) {
    const UTF8::Step previous = stepBefore(text, offset);
    if (previous.valid && graphemeBreakProperty(previous.codePoint) == U_GCB_PREPEND) return false;
  }
  return true;
}

bool detail::isStandaloneCharacterSlow(std::string_view text, std::size_t offset) {
  return isCharacterBoundary(text, offset) && isCharacterBoundary(text, offset + 1);
}

bool startsWithCharacters(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix) && isCharacterBoundary(text, prefix.size());
}

std::size_t findCharacter(std::string_view text, char c, std::size_t from) {
  std::size_t at = text.find(c, from);
  while (at != std::string_view::npos && !isStandaloneCharacter(text, at)) at = text.find(c, at + 1);
  return at;
}

namespace {

constexpr uint64_t kHighs = detail::kEveryHighBit;

uint64_t loadWord(std::string_view text, std::size_t i) {
  uint64_t word = 0;
  std::memcpy(&word, text.data() + i, sizeof word);
  return word;
}

// The offset of the first byte that ends the valid text: ill-formed UTF-8, or NUL when `refuseNul`.
template <bool refuseNul>
std::size_t scanText(std::string_view bytes, std::size_t i) {
  while (i < bytes.size()) {
    // Long ASCII stretches 32 bytes at a time: no byte with its high bit set, and no NUL (zeroBytes
    // flags one whenever there is one).
    while (bytes.size() - i >= 32) {
      const uint64_t a = loadWord(bytes, i);
      const uint64_t b = loadWord(bytes, i + 8);
      const uint64_t c = loadWord(bytes, i + 16);
      const uint64_t d = loadWord(bytes, i + 24);
      uint64_t stop = (a | b | c | d) & kHighs;
      if constexpr (refuseNul)
        stop |= detail::zeroBytes(a) | detail::zeroBytes(b) | detail::zeroBytes(c) | detail::zeroBytes(d);
      if (stop != 0) break;
      i += 32;
    }
    // The stretch may have run to the very end.
    if (i >= bytes.size()) break;
    if (bytes.size() - i >= 8) {
      const uint64_t word = loadWord(bytes, i);
      if ((word & kHighs) == 0 && (!refuseNul || detail::zeroBytes(word) == 0)) {
        i += 8;
        continue;
      }
    }
    const unsigned char byte = byteAt(bytes, i);
    if (byte < 0x80) {
      if (refuseNul && byte == 0) return i;
      ++i;
      continue;
    }
    const UTF8::Step step = UTF8::decodeStep(bytes, i);
    if (!step.valid) return i;
    i += step.length;
  }
  return bytes.size();
}

}  // namespace

bool isValidUTF8(std::string_view bytes) { return scanText<false>(bytes, 0) == bytes.size(); }

std::size_t firstNonTextOffset(std::string_view bytes, std::size_t from) { return scanText<true>(bytes, from); }

std::string_view characterPrefix(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  std::size_t counted = 0;
  // ASCII needs no tables: only a printable character followed by a non-ASCII code point can be
  // extended, and CR LF is one character.
  while (i < text.size() && counted < count) {
    const unsigned char byte = byteAt(text, i);
    if (byte >= 0x80) break;
    if (byte == '\r') {
      i += (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    } else if (isAsciiControl(byte)) {
      ++i;
    } else {
      if (i + 1 < text.size() && byteAt(text, i + 1) >= 0x80) break;
      ++i;
    }
    ++counted;
  }
  if (counted == count || i == text.size()) return text.substr(0, i);

  // A boundary lies at i (nothing before it joins what follows), so the rest is counted on its own,
  // in windows that grow until they hold more characters than are still wanted. Only the window's last
  // boundary can be an artefact of cutting it.
  const std::string_view rest = text.substr(i);
  const std::size_t wanted = count - counted;
  std::size_t window = wanted >= rest.size() / 4 ? rest.size() : wanted * 4 + 16;
  while (true) {
    std::size_t end = window >= rest.size() ? rest.size() : window;
    while (end < rest.size() && end > 0 && isContinuation(byteAt(rest, end))) --end;
    const std::string_view slice = rest.substr(0, end);
    const std::size_t taken = UnicodeText::graphemePrefix(slice, wanted).size();
    if (end == rest.size() || taken < slice.size()) return text.substr(0, i + taken);
    window = window > rest.size() / 2 ? rest.size() : window * 2;
  }
}

std::string_view firstNonEmptyPiece(std::string_view text, char separator) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) return text.substr(start, end - start);
    if (end == text.size()) break;
    start = end + 1;
  }
  return {};
}

}  // namespace platform::TextScanning
