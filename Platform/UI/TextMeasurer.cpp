#include "Platform/UI/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

std::size_t nextCodePoint(const std::string& text, std::size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// Byte offsets of the code point starts, and the end.
std::vector<std::size_t> codePointStarts(const std::string& text) {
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
    switch (mode) {
      case TruncationMode::head:
        return kEllipsis + line.substr(starts[count - kept]);
      case TruncationMode::middle: {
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
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (measureLine(candidate(mid), font).width <= maxWidth)
      low = mid;
    else
      high = mid - 1;
  }
  return candidate(low);
}

std::vector<std::string> TextMeasurer::wrap(const std::string& text, const ViewFont& font,
                                            std::optional<double> maxWidth, std::optional<int> lineLimit) {
  return wrap(text, font, maxWidth, lineLimit, TruncationMode::tail);
}

std::vector<std::string> TextMeasurer::wrap(const std::string& text, const ViewFont& font,
                                            std::optional<double> maxWidth, std::optional<int> lineLimit,
                                            TruncationMode mode) {
  const std::size_t limit = lineLimit ? static_cast<std::size_t>(std::max(1, *lineLimit)) : SIZE_MAX;
  std::vector<std::string> lines;
  std::size_t paragraphStart = 0;
  while (paragraphStart <= text.size() && lines.size() < limit) {
    std::size_t paragraphEnd = text.find('\n', paragraphStart);
    if (paragraphEnd == std::string::npos) paragraphEnd = text.size();
    std::string rest = text.substr(paragraphStart, paragraphEnd - paragraphStart);
    const bool lastParagraph = paragraphEnd == text.size();
    while (lines.size() < limit) {
      if (lines.size() + 1 == limit) {
        // The last line allowed keeps everything left on one line, cut to the width with an ellipsis.
        std::string last = rest;
        if (!lastParagraph) {
          std::string later = text.substr(paragraphEnd + 1);
          for (char& c : later)
            if (c == '\n') c = ' ';
          last += ' ' + later;
        }
        if (maxWidth && *maxWidth > 0) last = truncateLine(last, font, *maxWidth, mode);
        lines.push_back(std::move(last));
        return lines;
      }
      if (!maxWidth || *maxWidth <= 0 || measureLine(rest, font).width <= *maxWidth) {
        lines.push_back(rest);
        break;
      }
      // The longest prefix ending before a space that fits; otherwise as many characters as fit (at least one).
      std::size_t cut = 0, spaceCut = 0;
      for (std::size_t at = nextCodePoint(rest, 0); at <= rest.size(); at = nextCodePoint(rest, at)) {
        if (measureLine(rest.substr(0, at), font).width > *maxWidth) break;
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
        if (cut == 0) cut = nextCodePoint(rest, 0);
        resume = cut;
      }
      lines.push_back(rest.substr(0, cut));
      rest = rest.substr(resume);
      if (rest.empty()) break;
    }
    paragraphStart = paragraphEnd + 1;
  }
  return lines;
}

Size TextMeasurer::measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                           std::optional<int> lineLimit) {
  return measure(text, font, maxWidth, lineLimit, TruncationMode::tail);
}

Size TextMeasurer::measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                           std::optional<int> lineLimit, TruncationMode mode) {
  const Size line = measureLine(text, font);
  if (text.find('\n') == std::string::npos && (!maxWidth || line.width <= *maxWidth || *maxWidth <= 0)) {
    if (maxWidth && *maxWidth <= 0 && line.width > 0) return {0, line.height};
    return line;
  }
  const std::vector<std::string> lines = wrap(text, font, maxWidth, lineLimit, mode);
  double width = 0;
  for (const std::string& l : lines) width = std::max(width, measureLine(l, font).width);
  if (maxWidth && *maxWidth > 0) width = std::min(width, *maxWidth);
  return {width, static_cast<double>(lines.size()) * lineHeight(font)};
}

}  // namespace platform::ui
