/*
 * Finds the range header among the request's lines and turns its first range into inclusive
 * offsets within the file. The work runs from header line to lowercased value to the text on
 * either side of one dash, and any step that fails ends in nullopt.
 */
#include "StrevioCore/Services/LocalHLSByteRange.h"

#include <algorithm>
#include <string>

#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio {
namespace {

}  // namespace

std::optional<LocalHLSByteRange> LocalHLSByteRange::parseRangeHeader(const std::vector<std::string_view>& lines,
                                                                     int64_t totalSize) {
  if (totalSize <= 0) return std::nullopt;
  constexpr std::string_view kName = "range:";
  constexpr std::string_view kUnit = "bytes=";
  std::optional<std::string_view> value;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = platform::TextScanning::trimWhitespace(lines[i]);
    if (platform::AsciiText::startsWithIgnoringCase(line, kName)) {
      value = line.substr(kName.size());
      break;
    }
  }
  if (!value) return std::nullopt;
  // Lowercasing lets "Bytes=0-99" match the unit.
  const std::string spec = platform::UnicodeText::lowercased(platform::TextScanning::trimWhitespace(*value));
  if (!std::string_view(spec).starts_with(kUnit)) return std::nullopt;
  const std::string_view first =
      platform::TextScanning::firstNonEmptyPiece(std::string_view(spec).substr(kUnit.size()), ',');

  const std::size_t dash = first.find('-');
  // Exactly one dash is allowed, so "5-10-20" and "--5" are refused before any number is parsed.
  if (dash == std::string_view::npos || first.find('-', dash + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view startText = first.substr(0, dash);
  const std::string_view endText = first.substr(dash + 1);

  if (startText.empty()) {
    const auto suffix = platform::NumberText::parseInt64(endText);
    if (!suffix || *suffix <= 0) return std::nullopt;
    // For a file of 1000 bytes "-100" gives 900 to 999, and "-5000" is held at 0 and gives the
    // whole file.
    return LocalHLSByteRange{std::max<int64_t>(0, totalSize - *suffix), totalSize - 1};
  }
  const auto start = platform::NumberText::parseInt64(startText);
  // An empty file was refused at the top, so totalSize - 1 is a real offset here.
  if (!start || *start < 0 || *start > totalSize - 1) return std::nullopt;
  if (endText.empty()) return LocalHLSByteRange{*start, totalSize - 1};
  const auto end = platform::NumberText::parseInt64(endText);
  if (!end || *end < *start) return std::nullopt;
  // With 1000 bytes, "900-2000" becomes 900 to 999.
  return LocalHLSByteRange{*start, std::min(*end, totalSize - 1)};
}

}  // namespace strevio
