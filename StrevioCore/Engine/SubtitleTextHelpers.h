#pragma once
// Text helpers shared by the subtitle readers and writers. UTF-8 stepping, trimming and validity come
// from Platform/Text (TextScanning, UTF8); these are the pieces only the subtitle engine needs.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "StrevioCore/Models/SubtitleCue.h"

namespace strevio::SubtitleTextHelpers {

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
// The same text handed to `sink` in pieces of some 64 KiB, so that a large output is never held whole.
void writeCueBlocks(const std::vector<SubtitleCue>& cues, CueBlockStyle style,
                    const std::function<void(std::string_view)>& sink);

}  // namespace strevio::SubtitleTextHelpers
