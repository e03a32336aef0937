#include "StrevioCore/Engine/SubtitleTextHelpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Models/SubtitleTrack.h"

namespace strevio::SubtitleTextHelpers {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one well-formed UTF-8 sequence at the start; length 1 and U+FFFD when it is ill-formed.
char32_t decodeFront(std::string_view s, std::size_t& length) {
  length = 1;
  if (s.empty()) return kReplacement;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return b0;
  std::size_t need = 0;
  char32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  if (s.size() < need + 1) return kReplacement;
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return kReplacement;
    value = (value << 6) | (b & 0x3F);
  }
  length = need + 1;
  return value;
}

// The code point that ends the text; length 1 and U+FFFD when the last bytes are ill-formed.
char32_t decodeBack(std::string_view s, std::size_t& length) {
  length = 1;
  if (s.empty()) return kReplacement;
  std::size_t start = s.size() - 1;
  while (start > 0 && s.size() - start < 4 && isUTF8Continuation(s[start])) --start;
  std::size_t decoded = 0;
  const char32_t c = decodeFront(s.substr(start), decoded);
  if (decoded == s.size() - start) {
    length = decoded;
    return c;
  }
  return kReplacement;
}

// Predicates as types, so that the trimming loops inline them.
struct Whitespace {
  bool operator()(char32_t c) const {
    if (c < 0x80) return c == ' ' || c == '\t';
    return c != kReplacement && platform::UnicodeText::isWhitespace(c);
  }
};

struct WhitespaceOrNewline {
  bool operator()(char32_t c) const {
    if (c < 0x80) return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    return c != kReplacement && platform::UnicodeText::isWhitespaceOrNewline(c);
  }
};

template <typename Predicate>
std::string_view trimFront(std::string_view text, Predicate isTrimmed) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte < 0x80) {
      if (!isTrimmed(byte)) break;
      text.remove_prefix(1);
      continue;
    }
    std::size_t length = 0;
    const char32_t c = decodeFront(text, length);
    if (!isTrimmed(c)) break;
    text.remove_prefix(length);
  }
  return text;
}

template <typename Predicate>
std::string_view trimBack(std::string_view text, Predicate isTrimmed) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.back());
    if (byte < 0x80) {
      if (!isTrimmed(byte)) break;
      text.remove_suffix(1);
      continue;
    }
    std::size_t length = 0;
    const char32_t c = decodeBack(text, length);
    if (!isTrimmed(c)) break;
    text.remove_suffix(length);
  }
  return text;
}

// Clamped to the 64-bit range so that absurd times still format instead of overflowing.
int64_t millisecondsOf(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  const double ms = std::round(seconds * 1000);
  if (ms >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(ms);
}

}  // namespace

std::string asciiLowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

char32_t firstCodePoint(std::string_view text) {
  std::size_t length = 0;
  return decodeFront(text, length);
}

std::string_view trimWhitespace(std::string_view text) { return trimBack(trimFront(text, Whitespace{}), Whitespace{}); }

std::string_view trimWhitespaceAndNewlines(std::string_view text) {
  return trimBack(trimFront(text, WhitespaceOrNewline{}), WhitespaceOrNewline{});
}

std::string_view trimLeadingWhitespaceAndNewlines(std::string_view text) {
  return trimFront(text, WhitespaceOrNewline{});
}

bool isBlankLine(std::string_view line) {
  for (char c : line) {
    if (c == ' ' || c == '\t') continue;
    if (static_cast<unsigned char>(c) < 0x80) return false;
    return trimFront(line, Whitespace{}).empty();
  }
  return true;
}

std::size_t firstWhitespaceOffset(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80) {
      if (byte == ' ' || byte == '\t') return offset;
      ++offset;
      continue;
    }
    std::size_t length = 0;
    const char32_t c = decodeFront(text.substr(offset), length);
    if (Whitespace{}(c)) return offset;
    offset += length;
  }
  return text.size();
}

bool isValidUTF8(std::string_view bytes) {
  // Multi-byte sequences are made of bytes above 0x7F only, so each run of such bytes can be checked on
  // its own, and the ASCII between them skipped eight bytes at a time.
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, data + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(data[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < size && static_cast<unsigned char>(data[end]) >= 0x80) ++end;
    if (!platform::UnicodeText::isValidUTF8(bytes.substr(i, end - i))) return false;
    i = end;
  }
  return true;
}

bool upperCasedStartsWith(std::string_view text, std::string_view keyword) {
  std::size_t i = 0;
  for (; i < keyword.size() && i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) break;
    if (asciiUpper(text[i]) != keyword[i]) return false;
  }
  if (i == keyword.size()) return true;
  if (i == text.size()) return false;
  // Upper-casing maps each code point on its own (and may lengthen it, as "ß" gives "SS"), so the first
  // keyword-length code points decide.
  std::size_t end = 0;
  for (std::size_t n = 0; n < keyword.size() && end < text.size(); ++n) {
    std::size_t length = 0;
    decodeFront(text.substr(end), length);
    end += length;
  }
  return platform::UnicodeText::uppercased(text.substr(0, end)).starts_with(keyword);
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t copyFrom = 0;
  std::size_t found = text.find(from);
  if (found == std::string_view::npos) return std::string(text);
  out.reserve(text.size());
  while (found != std::string_view::npos) {
    out.append(text.substr(copyFrom, found - copyFrom));
    out.append(to);
    copyFrom = found + from.size();
    found = text.find(from, copyFrom);
  }
  out.append(text.substr(copyFrom));
  return out;
}

std::vector<const SubtitleCue*> cuesInTrackOrder(const std::vector<SubtitleCue>& cues) {
  std::vector<const SubtitleCue*> ordered;
  ordered.reserve(cues.size());
  for (const auto& cue : cues) ordered.push_back(&cue);
  auto less = [](const SubtitleCue* a, const SubtitleCue* b) { return cueOrderLess(*a, *b); };
  if (!std::is_sorted(ordered.begin(), ordered.end(), less)) std::stable_sort(ordered.begin(), ordered.end(), less);
  return ordered;
}

std::size_t writtenSizeBound(const std::vector<SubtitleCue>& cues) {
  // Per block at most: blank line 2, number 21, two timestamps of 30, arrow 5, line break 1.
  std::size_t size = 16;
  for (const auto& cue : cues) size += cue.text.size() + 96;
  return size;
}

void appendCleanedCueText(std::string& out, std::string_view text, CueBlockStyle style) {
  // Trimming first gives the same text as folding first: the trimmed set holds both CR and LF.
  const std::string_view trimmed = trimWhitespaceAndNewlines(text);
  // The bytes that may need rewriting; markup characters only matter to WebVTT.
  static constexpr auto kSRTSpecial = [] {
    std::array<bool, 256> table{};
    table['\r'] = true;
    return table;
  }();
  static constexpr auto kWebVTTSpecial = [] {
    std::array<bool, 256> table{};
    table['\r'] = table['&'] = table['<'] = table['>'] = true;
    return table;
  }();
  const auto& special = style == CueBlockStyle::srt ? kSRTSpecial : kWebVTTSpecial;
  std::size_t copyFrom = 0;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    if (!special[static_cast<unsigned char>(c)]) continue;
    std::string_view replacement;
    if (c == '&') {
      replacement = "&amp;";
    } else if (c == '<') {
      replacement = "&lt;";
    } else if (c == '>') {
      replacement = "&gt;";
    } else if (i + 1 >= trimmed.size() || trimmed[i + 1] != '\n') {
      continue;  // a CR that does not begin CR LF stays
    }
    out.append(trimmed.substr(copyFrom, i - copyFrom));
    out.append(replacement);
    copyFrom = i + 1;
  }
  out.append(trimmed.substr(copyFrom));
}

namespace {

// Writes hh:mm:ss + separator + mmm at p (at most 30 characters) and returns the end.
char* writeTimestamp(char* p, double seconds, char fractionSeparator) {
  const int64_t ms = millisecondsOf(seconds);
  const int64_t hours = ms / 3600000;
  const int64_t minutes = ms / 60000 - hours * 60;
  const int64_t secs = ms / 1000 - (ms / 60000) * 60;
  const int64_t millis = ms % 1000;
  if (hours >= 100) {
    p = std::to_chars(p, p + 20, hours).ptr;
  } else {
    *p++ = static_cast<char>('0' + hours / 10);
    *p++ = static_cast<char>('0' + hours % 10);
  }
  *p++ = ':';
  *p++ = static_cast<char>('0' + minutes / 10);
  *p++ = static_cast<char>('0' + minutes % 10);
  *p++ = ':';
  *p++ = static_cast<char>('0' + secs / 10);
  *p++ = static_cast<char>('0' + secs % 10);
  *p++ = fractionSeparator;
  *p++ = static_cast<char>('0' + millis / 100);
  *p++ = static_cast<char>('0' + millis / 10 % 10);
  *p++ = static_cast<char>('0' + millis % 10);
  return p;
}

}  // namespace

void appendTimestamp(std::string& out, double seconds, char fractionSeparator) {
  char buffer[32];
  out.append(buffer, static_cast<std::size_t>(writeTimestamp(buffer, seconds, fractionSeparator) - buffer));
}

std::string writeCueBlocks(const std::vector<SubtitleCue>& cues, CueBlockStyle style) {
  const bool srt = style == CueBlockStyle::srt;
  const char separator = srt ? ',' : '.';
  const auto ordered = cuesInTrackOrder(cues);
  std::string out;
  out.reserve(writtenSizeBound(cues));
  if (!srt) out.append("WEBVTT");
  // Each block's head (blank line, number, timing line) goes in with one append.
  char head[128];
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const SubtitleCue& cue = *ordered[i];
    char* p = head;
    if (i > 0 || !srt) {
      *p++ = '\n';
      *p++ = '\n';
    }
    if (srt) {
      p = std::to_chars(p, p + 24, i + 1).ptr;
      *p++ = '\n';
    }
    p = writeTimestamp(p, cue.startTime, separator);
    std::memcpy(p, " --> ", 5);
    p += 5;
    p = writeTimestamp(p, std::max(cue.startTime, cue.endTime), separator);
    *p++ = '\n';
    out.append(head, static_cast<std::size_t>(p - head));
    appendCleanedCueText(out, cue.text, style);
  }
  if (!srt || !ordered.empty()) out.push_back('\n');
  return out;
}

}  // namespace strevio::SubtitleTextHelpers
