/*
 * Cuts an English source into literals and uses them to recognise finished texts and carry their
 * variable parts into a translation. compile() prepares the literals and their weights, apply()
 * walks a Subject from left to right collecting captures, and substitute() puts these into the
 * target. Matching runs on canonical bytes, while Subject maps each capture back to the text as
 * given. Subject fills its caches inside const methods without a lock, so one Subject must not be
 * used by two threads at once.
 */
#include "TarnKit/Localization/CompiledTemplate.h"

#include <algorithm>
#include <charconv>

#include "TarnKit/Localization/TarnLocalizationText.h"

namespace tarn {
namespace {

// Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on `"literal" + std::string&&` once inlined.
std::string placeholder(std::size_t number) {
  std::string marker = "{";
  marker += std::to_string(number);
  marker += '}';
  return marker;
}

// The boundary list includes both ends of the text, so it has one entry more than there are
// characters.
std::size_t graphemeLength(std::string_view text) { return TarnLocalizationText::graphemeBoundaries(text).size() - 1; }

}  // namespace

// given_ is kept only when canonicalising changed the text; its emptiness tells the other methods
// that offsets need no mapping.
CompiledTemplate::Subject::Subject(std::string_view text) : text_(TarnLocalizationText::canonical(text)) {
  if (text_ != text) given_ = std::string(text);
}

const std::vector<std::pair<std::size_t, std::size_t>>& CompiledTemplate::Subject::offsetMap() const {
  if (offsetMap_) return *offsetMap_;
  // The empty map is stored first, so that each early return below also caches its answer and the
  // work is not repeated. Callers read an empty map as "use the canonical part".
  offsetMap_.emplace();
  if (given_.empty()) return *offsetMap_;
  // Normalisation composes and reorders within a character, so the canonical text is the canonical
  // forms of the given text's characters one after another; each boundary then has a counterpart.
  std::vector<std::pair<std::size_t, std::size_t>> map{{0, 0}};
  const std::vector<std::size_t> givenBoundaries = TarnLocalizationText::graphemeBoundaries(given_);
  std::size_t canonicalOffset = 0;
  for (std::size_t i = 1; i < givenBoundaries.size(); ++i) {
    const std::string part = TarnLocalizationText::canonical(
        std::string_view(given_).substr(givenBoundaries[i - 1], givenBoundaries[i] - givenBoundaries[i - 1]));
    // compare() throws for an offset past the end, but canonicalOffset grows only by parts that
    // matched, so it stays within text_.
    if (text_.compare(canonicalOffset, part.size(), part) != 0) return *offsetMap_;  // no correspondence
    canonicalOffset += part.size();
    map.emplace_back(canonicalOffset, givenBoundaries[i]);
  }
  // The map is kept only when the parts cover the whole canonical text. For a given "e" plus a
  // two-byte combining accent plus "x", composed to a two-byte letter plus "x", it is {0,0},
  // {2,3}, {3,4}.
  if (canonicalOffset == text_.size()) *offsetMap_ = std::move(map);
  return *offsetMap_;
}

// The result is a view into text_ or given_, so the Subject must outlive it.
std::string_view CompiledTemplate::Subject::original(std::size_t begin, std::size_t end) const {
  const std::string_view canonicalPart = std::string_view(text_).substr(begin, end - begin);
  if (given_.empty()) return canonicalPart;
  const auto& map = offsetMap();
  auto counterpart = [&map](std::size_t offset) -> std::optional<std::size_t> {
    // The map ascends in both offsets, and a second value of 0 sorts before any real pair with the
    // same offset, so the search lands on the first pair for it.
    const auto found = std::lower_bound(map.begin(), map.end(), std::pair<std::size_t, std::size_t>{offset, 0});
    if (found == map.end() || found->first != offset) return std::nullopt;
    return found->second;
  };
  const std::optional<std::size_t> from = counterpart(begin);
  const std::optional<std::size_t> to = counterpart(end);
  if (!from || !to || *from > *to) return canonicalPart;
  return std::string_view(given_).substr(*from, *to - *from);
}

const std::vector<std::size_t>& CompiledTemplate::Subject::boundaries() const {
  if (!boundaries_) boundaries_ = TarnLocalizationText::graphemeBoundaries(text_);
  return *boundaries_;
}

bool CompiledTemplate::Subject::isBoundary(std::size_t offset) const {
  const auto& list = boundaries();
  return std::binary_search(list.begin(), list.end(), offset);
}

// Finds {0}, {1} and so on by searching for each next number after the previous hit. "Copy {0} to
// {1}" gives the literals "Copy ", " to " and "", with weight 9. In "{1} of {0}" only {0} is
// found, and "{1} of " stays literal text. The target is stored as given, not canonicalised.
std::optional<CompiledTemplate> CompiledTemplate::compile(std::string_view rawSource, std::string_view target) {
  const std::string source = TarnLocalizationText::canonical(rawSource);
  CompiledTemplate compiled;
  std::size_t number = 0;
  std::size_t cursor = 0;
  while (true) {
    const std::string marker = placeholder(number);
    const std::size_t found = source.find(marker, cursor);
    if (found == std::string::npos) break;
    compiled.sourceLiterals_.push_back(source.substr(cursor, found - cursor));
    ++number;
    cursor = found + marker.size();
  }
  if (number == 0) return std::nullopt;
  // The tail is added even when empty, so n placeholders always give n + 1 literals and the first
  // and last are distinct entries.
  compiled.sourceLiterals_.push_back(source.substr(cursor));

  std::size_t weight = 0;
  for (const std::string& literal : compiled.sourceLiterals_) {
    weight += graphemeLength(literal);
    compiled.literalBytes_ += literal.size();
  }
  if (weight < 2) return std::nullopt;
  // Both numbers are bounded by the source's length.
  compiled.placeholderCount_ = static_cast<int64_t>(number);
  compiled.literalWeight_ = static_cast<int64_t>(weight);
  compiled.targetTemplate_ = std::string(target);
  compiled.firstLiteralLength_ = graphemeLength(compiled.sourceLiterals_.front());
  compiled.lastLiteralLength_ = graphemeLength(compiled.sourceLiterals_.back());
  return compiled;
}

// Fixes both ends of the text, then places the middle literals between them. With "Copy {0} to
// {1}", the text "Copy a.txt to b" has the region 5 to 15; " to " is found at 10, so the captures
// are "a.txt" and "b".
std::optional<std::string> CompiledTemplate::apply(const Subject& subject) const {
  const std::string& text = subject.text();
  const std::string& first = sourceLiterals_.front();
  const std::string& last = sourceLiterals_.back();
  // Cheap byte-level rejections before any cluster segmentation.
  if (text.size() < literalBytes_) return std::nullopt;
  if (text.compare(0, first.size(), first) != 0) return std::nullopt;
  // The subtraction cannot wrap, because the text is at least as long as all literals together.
  if (text.compare(text.size() - last.size(), last.size(), last) != 0) return std::nullopt;
  const std::size_t regionStart = first.size();
  const std::size_t regionEnd = text.size() - last.size();
  if (regionStart > regionEnd) return std::nullopt;

  if (subject.graphemeCount() < static_cast<std::size_t>(literalWeight_)) return std::nullopt;
  // A literal that ends inside a character, for instance just before a combining mark, is no
  // match. original() also relies on its offsets being boundaries.
  if (!subject.isBoundary(regionStart) || !subject.isBoundary(regionEnd)) return std::nullopt;

  const std::string_view view(text);
  std::vector<std::string_view> captures;
  captures.reserve(static_cast<std::size_t>(placeholderCount_));
  std::size_t cursor = regionStart;
  for (std::size_t i = 1; i + 1 < sourceLiterals_.size(); ++i) {
    const std::string& middle = sourceLiterals_[i];
    // Two adjacent placeholders leave nothing to tell where one capture ends, so such a template
    // never applies.
    if (middle.empty()) return std::nullopt;
    std::size_t found = view.find(middle, cursor);
    // Only occurrences that start and end on cluster boundaries count.
    while (found != std::string_view::npos && found + middle.size() <= regionEnd &&
           !(subject.isBoundary(found) && subject.isBoundary(found + middle.size()))) {
      found = view.find(middle, found + 1);
    }
    if (found == std::string_view::npos || found + middle.size() > regionEnd) return std::nullopt;
    // The leftmost occurrence decides and there is no backtracking: "Copy a to b to c" captures
    // "a" and "b to c". An occurrence right at the cursor would leave an empty capture and ends
    // the attempt.
    if (found == cursor) return std::nullopt;
    captures.push_back(subject.original(cursor, found));
    cursor = found + middle.size();
  }
  if (cursor >= regionEnd) return std::nullopt;
  captures.push_back(subject.original(cursor, regionEnd));
  return substitute(captures);
}

// Captures are appended to the output and never scanned again. A marker whose number has no
// capture, such as {7} when there are two, is copied as plain text, and captures may be used
// repeatedly or in any order.
std::string CompiledTemplate::substitute(const std::vector<std::string_view>& captures) const {
  const std::string_view target = targetTemplate_;
  std::string out;
  out.reserve(target.size());
  std::size_t i = 0;
  while (i < target.size()) {
    if (target[i] == '{') {
      // A placeholder is "{", a decimal number without leading zeros, "}".
      std::size_t j = i + 1;
      while (j < target.size() && j - i <= 20 && target[j] >= '0' && target[j] <= '9') ++j;
      const std::string_view digits = target.substr(i + 1, j - i - 1);
      if (j < target.size() && target[j] == '}' && !digits.empty() && (digits.size() == 1 || digits.front() != '0')) {
        std::size_t number = 0;
        // Up to 20 digits get here, which can exceed size_t; from_chars then reports an error and
        // the marker stays as text.
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (result.ec == std::errc() && number < captures.size()) {
          out.append(captures[number]);
          i = j + 1;
          continue;
        }
      }
    }
    out.push_back(target[i]);
    ++i;
  }
  return out;
}

}  // namespace tarn
