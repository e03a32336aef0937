#pragma once
// Measures plain text (never markup) for layout. Widths beyond maxWidth wrap onto further lines at spaces (a
// word longer than the width breaks between characters), up to the line limit (none: unlimited); the last line
// allowed keeps the rest of the text (later paragraphs joined by spaces) and, when that is too wide, is truncated
// with an ellipsis by the truncation mode.
//
// Layout asks for the same text at the same width many times in a pass (stacks probe their children), so what a
// text was set as is kept for the next asks: each text and width is broken into lines and measured once.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Size.h"
#include "Platform/UI/TruncationMode.h"
#include "Platform/UI/ViewFont.h"

namespace platform::ui {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The size of the text on one line.
  virtual Size measureLine(const std::string& text, const ViewFont& font) = 0;
  virtual double lineHeight(const ViewFont& font) = 0;
  // The line as shown within maxWidth: itself when it fits, otherwise cut at the mode's end with "…" put in
  // (at least the ellipsis). Measured here from measureLine; a measurer may ask its text engine instead.
  virtual std::string truncateLine(const std::string& line, const ViewFont& font, double maxWidth, TruncationMode mode);

  // The lines the text is set in within maxWidth (none: one line; hard line breaks always start a new one).
  std::vector<std::string> wrap(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                                std::optional<int> lineLimit);
  std::vector<std::string> wrap(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                                std::optional<int> lineLimit, TruncationMode mode);
  // The text set within maxWidth: as wide as its widest line (at most maxWidth), as tall as its lines.
  Size measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
               std::optional<int> lineLimit);
  Size measure(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
               std::optional<int> lineLimit, TruncationMode mode);

 protected:
  // Lines of a text broken within a width, their widths when the engine knew them (else measured after), and
  // the text after the last of them (nothing when all is set).
  struct BrokenLines {
    std::vector<std::string> lines;
    std::vector<double> widths;
    std::optional<std::string> rest;
  };
  // At most maxLines lines of the text within maxWidth (> 0), without the spaces they were broken at; rest starts
  // where the next line would. Here from measureLine, a prefix at a time; a measurer may let its engine wrap.
  virtual BrokenLines breakLines(const std::string& text, const ViewFont& font, double maxWidth, std::size_t maxLines);

 private:
  struct SetText {
    std::vector<std::string> lines;
    Size size;
  };
  const SetText& set(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                     std::optional<int> lineLimit, TruncationMode mode);
  SetText typeset(const std::string& text, const ViewFont& font, std::optional<double> maxWidth,
                  std::optional<int> lineLimit, TruncationMode mode);

  using SetKey = std::tuple<std::string, double, int, int, bool, std::optional<double>, std::optional<int>, int>;
  std::map<SetKey, SetText> sets_;
};

}  // namespace platform::ui
