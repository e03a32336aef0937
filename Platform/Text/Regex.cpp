/*
 * Runs ICU regular expressions over UTF-8 text and reports matches as byte ranges of that text.
 * Each matching call converts its input to UTF-16 in a MatchInput, makes its own matcher from the
 * compiled pattern, and maps ICU's positions back through the offset table. The MatchInput must
 * outlive the matcher, which reads its string without copying it.
 */
#include "Platform/Text/Regex.h"

#include <unicode/parseerr.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "Platform/Text/UTF8.h"

namespace platform {
namespace {

// The UTF-16 form of a UTF-8 text that ICU matches on, with the byte offset of every UTF-16 index so that
// match positions can be reported in the caller's bytes. Ill-formed bytes match as U+FFFD but keep their
// original offsets.
struct MatchInput {
  std::u16string units;
  std::vector<std::size_t> byteOffsets;  // units.size() + 1 entries
  icu::UnicodeString string;             // read-only alias of units

  explicit MatchInput(std::string_view text) {
    units.reserve(text.size());
    byteOffsets.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size();) {
      const UTF8::Step step = UTF8::decodeStep(text, i);
      if (step.codePoint >= 0x10000) {
        const char32_t offset = step.codePoint - 0x10000;
        // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00. Both halves get the byte
        // offset of the character's start, so no reported position falls inside a character.
        units.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        byteOffsets.push_back(i);
        byteOffsets.push_back(i);
      } else {
        units.push_back(static_cast<char16_t>(step.codePoint));
        byteOffsets.push_back(i);
      }
      i += step.length;
    }
    // Gives a match that ends at the end of the text a byte offset too: "é!" has offsets 0, 2, 3.
    byteOffsets.push_back(text.size());
    // ICU counts string lengths in int32_t, so a larger size would not survive the cast below.
    if (units.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
      throw RegexError("text is too long for regular expression matching");
    }
    // The alias points into units, which must not change from here on. The false says that the
    // buffer is not declared NUL-terminated.
    string = icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size()));
  }

  // Deleting the copies also keeps moves from being generated, so units stays where the alias
  // points.
  MatchInput(const MatchInput&) = delete;
  MatchInput& operator=(const MatchInput&) = delete;

  std::size_t byteOffset(int64_t unitIndex) const {
    const auto index = static_cast<std::size_t>(std::clamp<int64_t>(unitIndex, 0, int64_t(units.size())));
    return byteOffsets[index];
  }

  // The first UTF-16 index at or after the given byte offset.
  int64_t unitIndex(std::size_t byteOffset) const {
    // The binary search works because offsets never decrease. In "a😀b" they are 0, 1, 1, 5, 6, so
    // byte 3, inside the emoji, gives index 3, the "b".
    return std::lower_bound(byteOffsets.begin(), byteOffsets.end(), byteOffset) - byteOffsets.begin();
  }
};

std::string toUTF8(const icu::UnicodeString& string) {
  return UTF8::fromUTF16(std::u16string_view(string.getBuffer(), static_cast<std::size_t>(string.length())));
}

icu::UnicodeString fromUTF8(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    throw RegexError("text is too long for a regular expression");
  }
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Turns the matcher's current match into byte ranges, with the whole match at index 0 and each
// group at its own number.
RegexMatch currentMatch(const icu::RegexMatcher& matcher, const MatchInput& input, std::string_view text) {
  RegexMatch match;
  const int32_t groupCount = matcher.groupCount();
  match.groups.reserve(static_cast<std::size_t>(groupCount) + 1);
  for (int32_t group = 0; group <= groupCount; ++group) {
    UErrorCode status = U_ZERO_ERROR;
    const int64_t start = matcher.start64(group, status);
    const int64_t end = matcher.end64(group, status);
    // A group that took no part starts at -1 and keeps its place as nullopt: "(a)|(b)" on "b"
    // leaves group 1 empty and group 2 as "b". A group that matched empty text is kept as a
    // result.
    if (U_FAILURE(status) || start < 0 || end < start) {
      match.groups.emplace_back(std::nullopt);
      continue;
    }
    RegexGroup result;
    result.begin = input.byteOffset(start);
    result.end = input.byteOffset(end);
    // Copied from the caller's bytes, so ill-formed bytes appear here as they were, not as U+FFFD.
    result.text = std::string(text.substr(result.begin, result.end - result.begin));
    match.groups.emplace_back(std::move(result));
  }
  return match;
}

template <typename Impl>
const Impl& checked(const std::unique_ptr<Impl>& impl) {
  // Moving a Regex leaves its impl_ null; this turns later use into an exception instead of a null
  // dereference.
  if (!impl) throw RegexError("Use of a moved-from regular expression");
  return *impl;
}

}  // namespace

struct Regex::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;

  // RegexPattern is immutable and may be shared between threads; matchers may not, so each call has its own.
  std::unique_ptr<icu::RegexMatcher> matcher(const MatchInput& input) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> result(pattern->matcher(input.string, status));
    if (U_FAILURE(status) || !result) {
      throw RegexError(fmt::format("Cannot match regular expression: {}", u_errorName(status)));
    }
    return result;
  }
};

Regex::Regex(std::string_view pattern) : Regex(pattern, Options{}) {}

Regex::Regex(std::string_view pattern, Options options) : impl_(std::make_unique<Impl>()) {
  uint32_t flags = 0;
  if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.multiline) flags |= UREGEX_MULTILINE;
  if (options.dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  // Compiled once here; the matching methods only read the pattern afterwards.
  impl_->pattern.reset(icu::RegexPattern::compile(fromUTF8(pattern), flags, parseError, status));
  if (U_FAILURE(status) || !impl_->pattern) {
    throw RegexError(fmt::format("Invalid regular expression '{}': {} at offset {}", pattern, u_errorName(status),
                                 parseError.offset));
  }
}

// Defaulted after Impl is defined, because destroying a unique_ptr needs the complete type.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

// A matching failure inside ICU (its backtracking stack limit, for instance) counts as no match: these
// patterns run over outside input, and callers treat "no match" as the safe answer.

bool Regex::matches(std::string_view text) const {
  const MatchInput input(text);
  auto matcher = checked(impl_).matcher(input);
  UErrorCode status = U_ZERO_ERROR;
  // The whole text must match: "b+" fails on "abb" here, while contains() finds it.
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

bool Regex::contains(std::string_view text) const {
  const MatchInput input(text);
  auto matcher = checked(impl_).matcher(input);
  UErrorCode status = U_ZERO_ERROR;
  const bool found = matcher->find(status);
  return U_SUCCESS(status) && found;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text, std::size_t fromByte) const {
  // An offset equal to the size is allowed, so an empty match at the very end can still be found.
  if (fromByte > text.size()) return std::nullopt;
  const MatchInput input(text);
  auto matcher = checked(impl_).matcher(input);
  UErrorCode status = U_ZERO_ERROR;
  // Only the search start moves. The matcher still holds the whole text, so a look-behind can see
  // what precedes fromByte.
  const bool found = matcher->find(input.unitIndex(fromByte), status);
  if (U_FAILURE(status) || !found) return std::nullopt;
  return currentMatch(*matcher, input, text);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
  const MatchInput input(text);
  auto matcher = checked(impl_).matcher(input);
  std::vector<RegexMatch> matches;
  UErrorCode status = U_ZERO_ERROR;
  // Each find() resumes after the previous match, and ICU steps forward after an empty one, so
  // "x*" cannot hold the loop. If matching fails midway, the matches found so far are returned.
  while (matcher->find(status) && U_SUCCESS(status)) {
    matches.push_back(currentMatch(*matcher, input, text));
  }
  return matches;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
  const MatchInput input(text);
  const icu::UnicodeString replacementString = fromUTF8(replacement);
  auto matcher = checked(impl_).matcher(input);

  // Text between matches is copied from the input bytes, so that bytes ICU never saw as they are
  // (ill-formed sequences) come out unchanged; only the expanded replacements pass through ICU.
  std::string out;
  out.reserve(text.size());
  // copiedUpTo counts bytes of text and previousEnd counts UTF-16 units; both mark the end of the
  // last match and must advance together.
  std::size_t copiedUpTo = 0;
  int64_t previousEnd = 0;
  icu::UnicodeString piece;
  UErrorCode status = U_ZERO_ERROR;
  while (matcher->find(status) && U_SUCCESS(status)) {
    const int64_t start = matcher->start64(status);
    const int64_t end = matcher->end64(status);
    piece.remove();
    // ICU appends the text since the previous match and then the expanded replacement. A bad group
    // reference in the replacement shows up here, so it throws only when the text has a match.
    matcher->appendReplacement(piece, replacementString, status);
    if (U_FAILURE(status)) {
      throw RegexError(fmt::format("Invalid replacement '{}': {}", replacement, u_errorName(status)));
    }
    const std::size_t startByte = input.byteOffset(start);
    out.append(text.substr(copiedUpTo, startByte - copiedUpTo));
    // The gap was already copied from the bytes, so it is cut off piece. For "é1-2" with "\d" and
    // "<$0>", the first piece is "é<1>" with a gap of 1, leaving "<1>"; the result is "é<1>-<2>".
    const auto gapLength = static_cast<int32_t>(start - previousEnd);
    out += toUTF8(piece.tempSubString(gapLength));
    copiedUpTo = input.byteOffset(end);
    previousEnd = end;
  }
  // Adds the tail after the last match, or the whole text when nothing matched.
  out.append(text.substr(copiedUpTo));
  return out;
}

}  // namespace platform
