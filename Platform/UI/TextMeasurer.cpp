/*
 * Breaks text into lines for a font and width, sizes them, and remembers the results by request.
 * The wrap and measure calls both end in set, which looks in its map first and runs typeset on a
 * miss. typeset settles a single paragraph that fits at once; otherwise breakLines fills all but
 * the last allowed line and truncateLine shortens what is left. The map is shared state without a
 * lock, so one measurer must not serve two threads at the same time.
 */
#include "Platform/UI/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::ui {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx and belong to the character before them, so from
// the start of "é" (C3 A9) this moves two bytes. Starting inside the text, the result is at most
// its size.
std::size_t nextCodePoint(const std::string& text, std::size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// Byte offsets of the code point starts, and the end.
std::vector<std::size_t> codePointStarts(const std::string& text) {
  // For "aé" the result is 0, 1, 3: one entry more than there are characters, so a cut after the
  // last one has an offset too.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); at = nextCodePoint(text, at)) starts.push_back(at);
  starts.push_back(text.size());
  return starts;
}

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026

}  // namespace

std::string TextMeasurer::truncateLine(const std::string& line, const ViewFont& font, double maxWidth,
                                       TruncationMode mode) {
  if (measureLine(line, font).width <= maxWidth) return line;
  const std::vector<std::size_t> starts = codePointStarts(line);
  const std::size_t count = starts.size() - 1;
  // The text kept when `kept` code points survive the cut.
  const auto candidate = [&](std::size_t kept) {
    // With "abcdefgh" and 5 kept, head gives "…defgh", middle "abc…gh" and tail "abcde…".
    switch (mode) {
      case TruncationMode::head:
        return kEllipsis + line.substr(starts[count - kept]);
      case TruncationMode::middle: {
        // An odd count gives its extra character to the front: 5 splits into 3 and 2.
        const std::size_t front = (kept + 1) / 2, back = kept - front;
        return line.substr(0, starts[front]) + kEllipsis + line.substr(starts[count - back]);
      }
      case TruncationMode::tail:
        break;
    }
    return line.substr(0, starts[kept]) + kEllipsis;
  };
  // Widths grow with what is kept: the most that fits, by bisection.
  std::size_t low = 0, high = count - 1;
  // The search stops at count - 1 because the whole line is already known not to fit. If nothing
  // fits, low stays 0 and the bare ellipsis is returned, even when it is wider than maxWidth.
  while (low < high) {
    // Rounding up keeps the loop moving: with low 3 and high 4, rounding down would try 3 again
    // forever.
    const std::size_t mid = (low + high + 1) / 2;
    if (measureLine(candidate(mid), font).width <= maxWidth)
      low = mid;
    else
      high = mid - 1;
  }
  return candidate(low);
}

TextMeasurer::BrokenLines TextMeasurer::breakLines(const std::string& text, const ViewFont& font, double maxWidth,
                                                   std::size_t maxLines) {
  BrokenLines broken;
  std::size_t paragraphStart = 0;
  // The comparison includes the end, so an empty text gives one empty line and "a\n" gives "a" and
  // an empty line.
  while (paragraphStart <= text.size()) {
    std::size_t paragraphEnd = text.find('\n', paragraphStart);
    if (paragraphEnd == std::string::npos) paragraphEnd = text.size();
    std::string rest = text.substr(paragraphStart, paragraphEnd - paragraphStart);
    while (true) {
      if (broken.lines.size() >= maxLines) {
        // The remainder keeps its line breaks, and an empty one is still set: it stands for a line
        // that is due, unlike no value.
        broken.rest = rest + text.substr(paragraphEnd);
        return broken;
      }
      if (measureLine(rest, font).width <= maxWidth) {
        broken.lines.push_back(rest);
        break;
      }
      // The longest prefix ending before a space that fits; otherwise as many characters as fit (at least one).
      std::size_t cut = 0, spaceCut = 0;
      // With characters one unit wide, "aa bb cc" in 6 units fits up to "aa bb "; the last space
      // cut is 5, so the line is "aa bb" and the next starts at "cc".
      for (std::size_t at = nextCodePoint(rest, 0); at <= rest.size(); at = nextCodePoint(rest, at)) {
        if (measureLine(rest.substr(0, at), font).width > maxWidth) break;
        cut = at;
        if (at < rest.size() && rest[at] == ' ') spaceCut = at;
        if (at == rest.size()) break;
      }
      std::size_t resume;
      if (spaceCut > 0) {
        cut = spaceCut;
        resume = cut;
        while (resume < rest.size() && rest[resume] == ' ') ++resume;
      } else {
        // Taking one character even when it is too wide makes rest shorter on each pass, so the
        // loop ends.
        if (cut == 0) cut = nextCodePoint(rest, 0);
        resume = cut;
      }
      broken.lines.push_back(rest.substr(0, cut));
      rest = rest.substr(resume);
      // Only the spaces at the break were left, and they must not become an empty line.
      if (rest.empty()) break;
    }
    paragraphStart = paragraphEnd + 1;
  }
  return broken;
}

TextMeasurer::SetText TextMeasurer::typeset(const std::string& text, const ViewFont& font,
                                            std::optional<double> maxWidth, std::optional<int> lineLimit,
                                            TruncationMode mode) {
  if (text.find('\n') == std::string::npos) {
    // Every width asks for the text's one-line size first: it is measured once too.
    const bool oneLine = !maxWidth && !lineLimit && mode == TruncationMode::tail;
    // This inner set call has no width, limit or other mode, so its typeset takes the measureLine
    // branch and goes no deeper. The size is copied, as a later clear would destroy the entry.
    const Size line =
        oneLine ? measureLine(text, font) : set(text, font, std::nullopt, std::nullopt, TruncationMode::tail).size;
    if (!maxWidth || line.width <= *maxWidth) return {{text}, line};
    // With no room at all the text stays whole on one line that claims no width but keeps its
    // height.
    if (*maxWidth <= 0) return {{text}, {line.width > 0 ? 0 : line.width, line.height}};
  }
  const bool bounded = maxWidth && *maxWidth > 0;
  const std::size_t limit = lineLimit ? static_cast<std::size_t>(std::max(1, *lineLimit)) : SIZE_MAX;
  // One line is held back for the remainder: a limit of 3 breaks off at most 2 lines, and a limit
  // of 1 or less breaks off none.
  const std::size_t before = limit == SIZE_MAX ? SIZE_MAX : limit - 1;
  // Without a width every paragraph is a line of its own, however long.
  BrokenLines broken = bounded ? breakLines(text, font, *maxWidth, before)
                               : TextMeasurer::breakLines(text, font, std::numeric_limits<double>::infinity(), before);
  SetText result{std::move(broken.lines), {}};
  std::vector<double> widths = std::move(broken.widths);
  // Widths count only when there is one for each line; a partial list could pair a width with the
  // wrong line.
  if (widths.size() != result.lines.size()) widths.clear();
  if (broken.rest) {
    // The last line allowed keeps everything left on one line, cut to the width with an ellipsis.
    std::string last = std::move(*broken.rest);
    std::replace(last.begin(), last.end(), '\n', ' ');
    if (bounded) last = truncateLine(last, font, *maxWidth, mode);
    result.lines.push_back(std::move(last));
  }
  double width = 0;
  for (std::size_t i = 0; i < result.lines.size(); ++i)
    width = std::max(width, i < widths.size() ? widths[i] : measureLine(result.lines[i], font).width);
  // A lone wide character or ellipsis can exceed the width, but the reported size must not.
  if (bounded) width = std::min(width, *maxWidth);
  result.size = {width, static_cast<double>(result.lines.size()) * lineHeight(font)};
  return result;
}

// The reference lasts only until the map is next cleared, so wrap and measure copy what they need
// from it.
const TextMeasurer::SetText& TextMeasurer::set(const std::string& text, const ViewFont& font,
                                               std::optional<double> maxWidth, std::optional<int> lineLimit,
                                               TruncationMode mode) {
  // Whatever changes the result has to be in the key, or one request would be answered with the
  // lines of another.
  SetKey key{text,     font.size, font.weight,           static_cast<int>(font.design), font.monospacedDigits,
             maxWidth, lineLimit, static_cast<int>(mode)};
  if (const auto found = sets_.find(key); found != sets_.end()) return found->second;
  // A long-lived measurer sees ever new texts (server messages, typed text): keep a bounded number.
  constexpr std::size_t kKeptSets = 512;
  if (sets_.size() >= kKeptSets) sets_.clear();
  SetText made = typeset(text, font, maxWidth, lineLimit, mode);
  return sets_.emplace(std::move(key), std::move(made)).first->second;
}

std::vector<std::string> TextMeasurer::wrap(const std::string& text, const ViewFont& font,
                                            std::optional<double> maxWidth, std::optional<int> lineLimit) {
  return wrap(text, font, maxWidth, lineLimit, TruncationMode::tail);
}

std::vector<std::string> TextMeasurer::wrap(const std::string& text, const ViewFont& font,
                                            std::optional<double> maxWidth, std::optional<int> lineLimit,
                                            TruncationMode mode) {
  return set(text, font, maxWidth, lineLimit, mode).lines;
}

Size TextMeasurer::measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                           std::optional<int> lineLimit) {
  return measure(text, font, maxWidth, lineLimit, TruncationMode::tail);
}

Size TextMeasurer::measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                           std::optional<int> lineLimit, TruncationMode mode) {
  return set(text, font, maxWidth, lineLimit, mode).size;
}

}  // namespace platform::ui
