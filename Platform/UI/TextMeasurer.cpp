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

}  // namespace

std::vector<std::string> TextMeasurer::wrap(const std::string& text, const ViewFont& font,
                                            std::optional<double> maxWidth, std::optional<int> lineLimit) {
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
        // The last line allowed keeps everything left, clipped by its frame.
        lines.push_back(lastParagraph ? rest : rest + text.substr(paragraphEnd));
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
  const Size line = measureLine(text, font);
  if (text.find('\n') == std::string::npos && (!maxWidth || line.width <= *maxWidth || *maxWidth <= 0)) {
    if (maxWidth && *maxWidth <= 0 && line.width > 0) return {0, line.height};
    return line;
  }
  const std::vector<std::string> lines = wrap(text, font, maxWidth, lineLimit);
  double width = 0;
  for (const std::string& l : lines) width = std::max(width, measureLine(l, font).width);
  if (maxWidth && *maxWidth > 0) width = std::min(width, *maxWidth);
  return {width, static_cast<double>(lines.size()) * lineHeight(font)};
}

}  // namespace platform::ui
