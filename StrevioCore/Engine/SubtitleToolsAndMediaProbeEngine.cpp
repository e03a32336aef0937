#include "StrevioCore/Engine/SubtitleToolsAndMediaProbeEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextScanning.h"
#include "StrevioCore/Engine/SubtitleTextHelpers.h"

namespace strevio::SubtitleToolsAndMediaProbeEngine {
namespace {

using namespace SubtitleTextHelpers;
using platform::TextScanning::trimWhitespaceAndNewlines;

constexpr std::string_view kEighthNote = "\u266A";
constexpr std::string_view kBeamedNotes = "\u266B";

struct SDHPatterns {
  platform::Regex musicSpan{"[\u266A\u266B][^\u266A\u266B]*[\u266A\u266B]"};
  platform::Regex musicNote{"[\u266A\u266B]"};
  platform::Regex speakerLabel{"^(-\\s*)?[A-Z][A-Z0-9\\s\\.'-]{1,28}:\\s*"};
  platform::Regex whitespaceRun{"\\s{2,}"};
};

const SDHPatterns& sdhPatterns() {
  static const SDHPatterns patterns;
  return patterns;
}

// Whether a line may hold two white-space characters in a row as "\s" sees them; exact for ASCII,
// and any non-ASCII line is left to the pattern.
bool mayHoldWhitespaceRun(std::string_view line) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v'; };
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (static_cast<unsigned char>(line[i]) >= 0x80) return true;
    if (i > 0 && isSpace(line[i]) && isSpace(line[i - 1])) return true;
  }
  return false;
}

// Removes every span from an `open` to the next `close`, both included (what "\[[^\]]*\]" removes), in one
// pass: when no `close` follows an `open`, none follows any later one either, so the search
// ends there instead of rescanning the rest of the line from every later `open`.
std::string removeDelimitedSpans(std::string_view line, char open, char close) {
  std::string out;
  out.reserve(line.size());
  std::size_t kept = 0;
  for (std::size_t opening = line.find(open); opening != std::string_view::npos; opening = line.find(open, kept)) {
    const std::size_t closing = line.find(close, opening + 1);
    if (closing == std::string_view::npos) break;
    out.append(line.substr(kept, opening - kept));
    kept = closing + 1;
  }
  out.append(line.substr(kept));
  return out;
}

// Cleans one line; the quick tests before each pattern only skip patterns that cannot match.
std::string cleanSDHLine(std::string_view input) {
  const SDHPatterns& patterns = sdhPatterns();
  std::string line(input);
  if (line.find(kEighthNote) != std::string::npos || line.find(kBeamedNotes) != std::string::npos) {
    line = patterns.musicSpan.replaceAll(line, "");
    line = patterns.musicNote.replaceAll(line, "");
  }
  line = removeDelimitedSpans(line, '[', ']');
  line = removeDelimitedSpans(line, '(', ')');
  if (line.find(':') != std::string::npos) line = patterns.speakerLabel.replaceAll(line, "$1");
  if (mayHoldWhitespaceRun(line)) line = patterns.whitespaceRun.replaceAll(line, " ");
  return std::string(trimWhitespaceAndNewlines(line));
}

}  // namespace

std::vector<SubtitleCue> retime(const std::vector<SubtitleCue>& cues, double offsetSeconds,
                                std::optional<double> sourceFPS, std::optional<double> targetFPS) {
  return retime(std::vector<SubtitleCue>(cues), offsetSeconds, sourceFPS, targetFPS);
}

std::vector<SubtitleCue> retime(std::vector<SubtitleCue>&& cues, double offsetSeconds, std::optional<double> sourceFPS,
                                std::optional<double> targetFPS) {
  const double ratio = (sourceFPS && targetFPS && *sourceFPS > 0 && *targetFPS > 0) ? *sourceFPS / *targetFPS : 1.0;
  std::vector<SubtitleCue> result = std::move(cues);
  for (std::size_t i = 0; i < result.size(); ++i) {
    SubtitleCue& cue = result[i];
    double start = offsetSeconds + ratio * cue.startTime;
    if (!(start >= 0)) start = 0;
    const double shiftedEnd = offsetSeconds + ratio * cue.endTime;
    const double scaledLength = ratio * (cue.endTime - cue.startTime);
    double candidate;
    if (start < shiftedEnd) {
      candidate = shiftedEnd;
    } else if (scaledLength >= 0.1) {
      candidate = start + scaledLength;
    } else {
      candidate = start + 0.1;
    }
    const double minimumEnd = start + 0.1;
    // Written so that a NaN candidate yields the minimum end.
    double end = candidate >= minimumEnd ? candidate : minimumEnd;
    if (!std::isfinite(start)) start = 0;
    if (!std::isfinite(end)) end = start;
    cue = SubtitleCue(cue.id(), static_cast<int64_t>(i) + 1, start, end, std::move(cue.text));
  }
  return result;
}

std::vector<SubtitleCue> stripSDHTags(const std::vector<SubtitleCue>& cues) {
  std::vector<SubtitleCue> result;
  result.reserve(cues.size());
  for (const SubtitleCue& cue : cues) {
    std::string text;
    const std::string_view all = cue.text;
    std::size_t from = 0;
    while (from <= all.size()) {
      const std::size_t newline = std::min(all.find('\n', from), all.size());
      std::string line = cleanSDHLine(all.substr(from, newline - from));
      from = newline + 1;
      if (line.empty() || line == "-") continue;
      if (!text.empty()) text.push_back('\n');
      text.append(line);
    }
    const std::string_view trimmed = trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) continue;
    result.emplace_back(cue.id(), static_cast<int64_t>(result.size()) + 1, cue.startTime, cue.endTime,
                        std::string(trimmed));
  }
  return result;
}

std::string exportWebVTT(const std::vector<SubtitleCue>& cues) { return writeCueBlocks(cues, CueBlockStyle::webVTT); }

std::string formatVTTTimestamp(double seconds) {
  std::string out;
  appendTimestamp(out, seconds, '.');
  return out;
}

}  // namespace strevio::SubtitleToolsAndMediaProbeEngine
