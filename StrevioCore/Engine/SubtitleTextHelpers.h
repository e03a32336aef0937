#pragma once
// Byte-level text helpers shared by the subtitle readers and writers. They work on UTF-8 slices
// without copying and fall back to the Unicode tables only for non-ASCII characters, because the
// readers run them on every line of files of many megabytes. Ill-formed UTF-8 is never white space.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "StrevioCore/Models/SubtitleCue.h"

namespace strevio::SubtitleTextHelpers {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool isUTF8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
std::string asciiLowercased(std::string_view text);

// The code point at the start of the text, U+FFFD when it is ill-formed or the text is empty.
char32_t firstCodePoint(std::string_view text);

// White space: Unicode Zs and tab. Line breaks: LF, CR, VT, FF, U+0085, U+2028, U+2029.
std::string_view trimWhitespace(std::string_view text);
std::string_view trimWhitespaceAndNewlines(std::string_view text);
std::string_view trimLeadingWhitespaceAndNewlines(std::string_view text);
// Nothing but white space (no line breaks) in the line.
bool isBlankLine(std::string_view line);
// Byte offset of the first white-space character, text.size() when there is none.
std::size_t firstWhitespaceOffset(std::string_view text);

// Strict UTF-8 validity, fast over ASCII.
bool isValidUTF8(std::string_view bytes);

// Whether the upper-cased text begins with the (upper-case ASCII) keyword.
bool upperCasedStartsWith(std::string_view text, std::string_view keyword);
// Every non-overlapping occurrence, left to right.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

// The writers' cue order (start, then index, stable) without copying the cues.
std::vector<const SubtitleCue*> cuesInTrackOrder(const std::vector<SubtitleCue>& cues);
// Room a writer needs for the cues: their texts plus a generous allowance per block.
std::size_t writtenSizeBound(const std::vector<SubtitleCue>& cues);
enum class CueBlockStyle {
  srt,     // numbered blocks, "," before the milliseconds; "" for no cues
  webVTT,  // "WEBVTT" first, no numbers, "." before the milliseconds, "&", "<" and ">" escaped
};

// A cue's text as the writers put it: CR LF folded to LF, trimmed of white space and line breaks; for
// WebVTT "&", "<" and ">" written as "&amp;", "&lt;" and "&gt;", since read cue text holds no markup.
void appendCleanedCueText(std::string& out, std::string_view text, CueBlockStyle style);
// hh:mm:ss + separator + mmm; non-finite or negative times write as 0; hours grow past two digits.
void appendTimestamp(std::string& out, double seconds, char fractionSeparator);

// The writers: cues in track order, one block each, a blank line between blocks and a final line break;
// the end written is the larger of start and end.
std::string writeCueBlocks(const std::vector<SubtitleCue>& cues, CueBlockStyle style);

}  // namespace strevio::SubtitleTextHelpers
