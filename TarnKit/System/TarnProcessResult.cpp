/*
 * Turns a child's captured bytes into text and cuts the last lines from its error output.
 */
#include "TarnKit/System/TarnProcessResult.h"

#include <string_view>
#include <vector>

#include "Platform/Text/TextDecoding.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {
namespace {

std::string decodedText(std::string_view bytes) {
  if (platform::UnicodeText::isValidUTF8(bytes)) return std::string(bytes);
  return platform::TextDecoding::decodeLossyUTF8(bytes);
}

}  // namespace

std::string TarnProcessResult::stdoutString() const { return decodedText(stdout); }

std::string TarnProcessResult::stderrString() const { return decodedText(stderr); }

// Walks the lines backwards and counts those with content. For "a\nb\n\n" and a count of 1 the
// lines begin at 0, 2 and 4; the last is blank, the one at 2 counts, and the result is "b\n\n".
std::string TarnProcessResult::stderrTail(std::size_t lineCount) const {
  const std::string text = stderrString();
  // The offsets where lines begin; a line runs to its newline, included.
  std::vector<std::size_t> lineStarts;
  for (std::size_t position = 0; position < text.size();) {
    lineStarts.push_back(position);
    const std::size_t newline = text.find('\n', position);
    position = newline == std::string::npos ? text.size() : newline + 1;
  }
  std::size_t counted = 0;
  // Stays at the end, giving an empty text, for a count of 0 or output of newlines alone.
  std::size_t start = text.size();
  for (std::size_t line = lineStarts.size(); line-- > 0 && counted < lineCount;) {
    const std::size_t end = line + 1 < lineStarts.size() ? lineStarts[line + 1] : text.size();
    const std::size_t content = text.find_first_not_of("\r\n", lineStarts[line]);
    // The search may run on into later lines, so a hit counts only before this line's end.
    if (content != std::string::npos && content < end) counted += 1;
    if (counted > 0) start = lineStarts[line];
  }
  return text.substr(start);
}

}  // namespace tarn
