/*
 * Maps case, trims, normalizes and splits UTF-8 text, with ICU supplying the Unicode rules and
 * UTF8::decodeStep the byte stepping. Positions are byte offsets, so results can be cut straight
 * from the input. The grapheme functions share one boundary list, and both trimming functions
 * share one scan with different predicates. When ICU reports a failure, case mapping and NFC
 * return the input unchanged, while grapheme splitting falls back to code points. Text beyond the
 * 32-bit limit throws std::length_error at the point where it would be handed to ICU.
 */
#include "Platform/Text/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "Platform/Text/UTF8.h"

namespace platform::UnicodeText {
namespace {

// ICU's UTF-8 entry points take 32-bit lengths.
int32_t icuLength(std::string_view text) {
  // 2147483647 bytes still pass and one more throws; a narrowed length would make ICU see the
  // wrong range.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error("text is too long for Unicode processing");
  }
  return static_cast<int32_t>(text.size());
}

// The empty locale ID is ICU's root locale: no Turkish dotted/dotless I rules, whatever the process locale.
constexpr const char* rootLocale = "";

std::string mapCase(std::string_view text, bool upper) {
  // ASCII maps byte by byte, as the root locale maps it; names and identifiers mostly are ASCII, and views
  // compare thousands of them on every build.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // One non-ASCII byte sends the whole string here. The reservation is only a first guess, since
  // mapping can change the byte length: U+0131 takes two bytes, its uppercase "I" one.
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  const icu::StringPiece source(text.data(), icuLength(text));
  if (upper) {
    icu::CaseMap::utf8ToUpper(rootLocale, 0, source, sink, nullptr, status);
  } else {
    icu::CaseMap::utf8ToLower(rootLocale, 0, source, sink, nullptr, status);
  }
  // The sink may already have written part of a result, so the fallback copies text and not out.
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

// Byte offsets of every grapheme cluster boundary, 0 and text.size() included.
std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
  // The leading 0 keeps the list non-empty, so graphemeCount can subtract one: empty text gives
  // {0} and a count of 0.
  std::vector<std::size_t> boundaries{0};
  if (text.empty()) return boundaries;

  // Creating a break iterator loads rule data; keep one per thread since instances are not shareable.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> created(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // A failed creation is not retried: the pointer stays null and later calls on this thread use
    // the code point fallback.
    if (U_FAILURE(status)) created.reset();
    return created;
  }();

  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), icuLength(text), &status);
  if (iterator && U_SUCCESS(status)) {
    // The iterator outlives this call but the bytes belong to the caller, so each call must set
    // its own text before moving the iterator.
    iterator->setText(utext, status);
  }
  if (!iterator || U_FAILURE(status)) {
    // Without ICU data every code point stands alone.
    utext_close(utext);
    // Each step consumes at least one byte, so the loop ends exactly at text.size(). An "e"
    // followed by U+0301 gives {0, 1, 3}, two pieces where ICU finds one cluster.
    for (std::size_t i = 0; i < text.size();) {
      i += UTF8::decodeStep(text, i).length;
      boundaries.push_back(i);
    }
    return boundaries;
  }
  iterator->first();
  for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next()) {
    boundaries.push_back(static_cast<std::size_t>(b));
  }
  utext_close(utext);
  if (boundaries.back() != text.size()) boundaries.push_back(text.size());
  return boundaries;
}

// Finds the first and last code points to keep in one forward pass, leaving inner ones alone.
// Ill-formed bytes are kept without asking the predicate. For " a b " the scan sets begin to 1 and
// end to 4, giving "a b".
template <typename Predicate>
std::string trimming(std::string_view text, Predicate isTrimmed) {
  // These starting values mean nothing was kept, so empty or fully trimmed text ends with begin >=
  // end.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const UTF8::Step step = UTF8::decodeStep(text, i);
    if (!step.valid || !isTrimmed(step.codePoint)) {
      if (begin == text.size()) begin = i;
      end = i + step.length;
    }
    i += step.length;
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string lowercased(std::string_view text) { return mapCase(text, false); }

std::string uppercased(std::string_view text) { return mapCase(text, true); }

bool isWhitespace(char32_t c) {
  // Rejects out-of-range values before the cast to ICU's signed type.
  if (c > 0x10FFFF) return false;
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c) {
  // None of these has category Zs, so isWhitespace alone would miss them.
  switch (c) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029':
      return true;
    default:
      return isWhitespace(c);
  }
}

std::string trimmingWhitespace(std::string_view text) { return trimming(text, isWhitespace); }

std::string trimmingWhitespaceAndNewlines(std::string_view text) { return trimming(text, isWhitespaceOrNewline); }

std::size_t graphemeCount(std::string_view text) { return graphemeBoundaries(text).size() - 1; }

std::string graphemePrefix(std::string_view text, std::size_t count) {
  const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
  if (count >= boundaries.size() - 1) return std::string(text);
  return std::string(text.substr(0, boundaries[count]));
}

std::string graphemeSuffix(std::string_view text, std::size_t count) {
  const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
  if (count >= boundaries.size() - 1) return std::string(text);
  // Counts back from the final boundary: with {0, 1, 4} and a count of 1 the index is 3 - 1 - 1 =
  // 1, so the suffix starts at byte 1.
  return std::string(text.substr(boundaries[boundaries.size() - 1 - count]));
}

bool isLetter(char32_t c) { return c <= 0x10FFFF && u_isalpha(static_cast<UChar32>(c)); }

bool isDigit(char32_t c) { return c <= 0x10FFFF && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

bool isLetterOrDigit(char32_t c) { return isLetter(c) || isDigit(c); }

std::string nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance, so it must not be deleted.
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  normalizer->normalizeUTF8(0, icu::StringPiece(text.data(), icuLength(text)), sink, nullptr, status);
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

bool isValidUTF8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const UTF8::Step step = UTF8::decodeStep(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

std::u32string codePoints(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so this is an upper bound.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const UTF8::Step step = UTF8::decodeStep(text, i);
    out.push_back(step.codePoint);
    i += step.length;
  }
  return out;
}

std::string fromCodePoints(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) UTF8::append(out, c);
  return out;
}

}  // namespace platform::UnicodeText
