#include "StrevioCore/Engine/SubtitleTextHelpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Platform/Text/AsciiText.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UTF8.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Models/SubtitleTrack.h"

namespace strevio::SubtitleTextHelpers {
namespace {

// Clamped to the 64-bit range so that absurd times still format instead of overflowing.
int64_t millisecondsOf(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  const double ms = std::round(seconds * 1000);
  if (ms >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(ms);
}

}  // namespace

bool upperCasedStartsWith(std::string_view text, std::string_view keyword) {
  std::size_t i = 0;
  for (; i < keyword.size() && i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) break;
    if (platform::AsciiText::upper(text[i]) != keyword[i]) return false;
  }
  if (i == keyword.size()) return true;
  if (i == text.size()) return false;
  // Upper-casing maps each code point on its own (and may lengthen it, as "ß" gives "SS"), so the first
  // keyword-length code points decide.
  std::size_t end = 0;
  for (std::size_t n = 0; n < keyword.size() && end < text.size(); ++n) {
    end += platform::UTF8::decodeStep(text, end).length;
  }
  return platform::UnicodeText::uppercased(text.substr(0, end)).starts_with(keyword);
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t copyFrom = 0;
  std::size_t found = text.find(from);
  if (found == std::string_view::npos) return std::string(text);
  out.reserve(text.size());
  while (found != std::string_view::npos) {
    out.append(text.substr(copyFrom, found - copyFrom));
    out.append(to);
    copyFrom = found + from.size();
    found = text.find(from, copyFrom);
  }
  out.append(text.substr(copyFrom));
  return out;
}

std::vector<const SubtitleCue*> cuesInTrackOrder(const std::vector<SubtitleCue>& cues) {
  std::vector<const SubtitleCue*> ordered;
  ordered.reserve(cues.size());
  for (const auto& cue : cues) ordered.push_back(&cue);
  auto less = [](const SubtitleCue* a, const SubtitleCue* b) { return cueOrderLess(*a, *b); };
  if (!std::is_sorted(ordered.begin(), ordered.end(), less)) std::stable_sort(ordered.begin(), ordered.end(), less);
  return ordered;
}

std::size_t writtenSizeBound(const std::vector<SubtitleCue>& cues) {
  // Per block at most: blank line 2, number 21, two timestamps of 30, arrow 5, line break 1.
  std::size_t size = 16;
  for (const auto& cue : cues) size += cue.text.size() + 96;
  return size;
}

void appendCleanedCueText(std::string& out, std::string_view text, CueBlockStyle style) {
  // Trimming first gives the same text as folding first: the trimmed set holds both CR and LF.
  const std::string_view trimmed = platform::TextScanning::trimWhitespaceAndNewlines(text);
  if (style == CueBlockStyle::srt) {
    if (trimmed.find('\r') == std::string_view::npos) {
      out.append(trimmed);
    } else {
      out.append(replacingAll(trimmed, "\r\n", "\n"));
    }
    return;
  }
  // Stops at the bytes that may need rewriting for WebVTT.
  std::size_t copyFrom = 0;
  for (std::size_t i = platform::TextScanning::findAnyOf<'\r', '&', '<', '>'>(trimmed); i < trimmed.size();
       i = platform::TextScanning::findAnyOf<'\r', '&', '<', '>'>(trimmed, i + 1)) {
    const char c = trimmed[i];
    std::string_view replacement;
    if (c == '&') {
      replacement = "&amp;";
    } else if (c == '<') {
      replacement = "&lt;";
    } else if (c == '>') {
      replacement = "&gt;";
    } else if (i + 1 >= trimmed.size() || trimmed[i + 1] != '\n') {
      continue;  // a CR that does not begin CR LF stays
    }
    out.append(trimmed.substr(copyFrom, i - copyFrom));
    out.append(replacement);
    copyFrom = i + 1;
  }
  out.append(trimmed.substr(copyFrom));
}

namespace {

// Writes hh:mm:ss + separator + mmm at p (at most 30 characters) and returns the end.
char* writeTimestamp(char* p, double seconds, char fractionSeparator) {
  const int64_t ms = millisecondsOf(seconds);
  const int64_t hours = ms / 3600000;
  const int64_t minutes = ms / 60000 - hours * 60;
  const int64_t secs = ms / 1000 - (ms / 60000) * 60;
  const int64_t millis = ms % 1000;
  if (hours >= 100) {
    p = std::to_chars(p, p + 20, hours).ptr;
  } else {
    *p++ = static_cast<char>('0' + hours / 10);
    *p++ = static_cast<char>('0' + hours % 10);
  }
  *p++ = ':';
  *p++ = static_cast<char>('0' + minutes / 10);
  *p++ = static_cast<char>('0' + minutes % 10);
  *p++ = ':';
  *p++ = static_cast<char>('0' + secs / 10);
  *p++ = static_cast<char>('0' + secs % 10);
  *p++ = fractionSeparator;
  *p++ = static_cast<char>('0' + millis / 100);
  *p++ = static_cast<char>('0' + millis / 10 % 10);
  *p++ = static_cast<char>('0' + millis % 10);
  return p;
}

}  // namespace

void appendTimestamp(std::string& out, double seconds, char fractionSeparator) {
  char buffer[32];
  out.append(buffer, static_cast<std::size_t>(writeTimestamp(buffer, seconds, fractionSeparator) - buffer));
}

namespace {

// The blocks into `out`; with a sink, `out` is handed over and emptied whenever it holds a piece.
void writeBlocks(const std::vector<SubtitleCue>& cues, CueBlockStyle style, std::string& out,
                 const std::function<void(std::string_view)>* sink) {
  constexpr std::size_t kPieceSize = 64 * 1024;
  const bool srt = style == CueBlockStyle::srt;
  const char separator = srt ? ',' : '.';
  const auto ordered = cuesInTrackOrder(cues);
  if (!srt) out.append("WEBVTT");
  // Each block's head (blank line, number, timing line) goes in with one append.
  char head[128];
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const SubtitleCue& cue = *ordered[i];
    char* p = head;
    if (i > 0 || !srt) {
      *p++ = '\n';
      *p++ = '\n';
    }
    if (srt) {
      p = std::to_chars(p, p + 24, i + 1).ptr;
      *p++ = '\n';
    }
    p = writeTimestamp(p, cue.startTime, separator);
    std::memcpy(p, " --> ", 5);
    p += 5;
    p = writeTimestamp(p, std::max(cue.startTime, cue.endTime), separator);
    *p++ = '\n';
    out.append(head, static_cast<std::size_t>(p - head));
    appendCleanedCueText(out, cue.text, style);
    if (sink && out.size() >= kPieceSize) {
      (*sink)(out);
      out.clear();
    }
  }
  if (!srt || !ordered.empty()) out.push_back('\n');
  if (sink) (*sink)(out);
}

}  // namespace

std::string writeCueBlocks(const std::vector<SubtitleCue>& cues, CueBlockStyle style) {
  std::string out;
  out.reserve(writtenSizeBound(cues));
  writeBlocks(cues, style, out, nullptr);
  return out;
}

void writeCueBlocks(const std::vector<SubtitleCue>& cues, CueBlockStyle style,
                    const std::function<void(std::string_view)>& sink) {
  std::string out;
  out.reserve(64 * 1024 + 4096);
  writeBlocks(cues, style, out, &sink);
}

}  // namespace strevio::SubtitleTextHelpers
