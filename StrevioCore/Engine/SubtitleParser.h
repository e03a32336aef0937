#pragma once
// The reading half of the subtitle engine: SubRip, WebVTT and ASS/SSA text into normalised tracks,
// the cue on screen at a playback time, and the SRT writer. Stateless; every function may be called
// from any thread. The readers never fail on content: whatever cannot be read is dropped.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Url/Url.h"
#include "StrevioCore/Models/SubtitleCue.h"
#include "StrevioCore/Models/SubtitleFormat.h"
#include "StrevioCore/Models/SubtitleTrack.h"

namespace strevio::SubtitleParser {

// Reads the whole file, decodes it, takes the format from the extension (else the content) and the
// language from the file name. Throws platform::FileError when the file cannot be read or is larger
// than 256 MiB (refused from its size, before reading; the message names the file and its size);
// nothing else.
SubtitleTrack parseFile(const platform::Url& url);
SubtitleTrack parse(std::string_view text, SubtitleFormat format, std::string trackName, std::string languageCode,
                    std::optional<platform::Url> sourceURL = std::nullopt);

std::vector<SubtitleCue> parseSRT(std::string_view text);
std::vector<SubtitleCue> parseWebVTT(std::string_view text);
std::vector<SubtitleCue> parseASS(std::string_view text);

// srt, vtt or ass.
SubtitleFormat detectFormat(std::string_view text);
// From a name of the form name.code.ext, the code being two or three characters whose bases are letters
// (so "tu\u0308r" counts), lower-cased; "und" when there is none.
std::string inferLanguageCode(const platform::Url& url);
// Seconds, or nullopt when the text is no timestamp (hh:mm:ss.fff, mm:ss.fff, "," or "." before the fraction).
std::optional<double> parseTimestamp(std::string_view text);

// Subtitle file bytes to UTF-8 text: strict UTF-8, then UTF-16 (only with a byte-order mark or when at
// least a quarter of the bytes are zero), Windows-1254, ISO Latin-1, else UTF-8 with U+FFFD replacements.
std::string decodeSubtitleString(std::string_view bytes);

// The cue on screen at a playback time; cues must be in track order. Logarithmic: a binary search
// plus a look-back over at most 8 earlier cues for a longer cue that is still showing.
std::optional<SubtitleCue> activeCue(double time, const std::vector<SubtitleCue>& cues, double offset);
std::optional<SubtitleCue> activeCue(double time, const SubtitleTrack& track);
// A null track gives no cue on its side.
std::pair<std::optional<SubtitleCue>, std::optional<SubtitleCue>> dualActiveCues(double time,
                                                                                 const SubtitleTrack* primary,
                                                                                 const SubtitleTrack* secondary);

// SubRip text: sorted, numbered from 1, a blank line between blocks, a final line break; "" for no cues.
std::string exportSRT(const std::vector<SubtitleCue>& cues);
// "01:02:03,450"; non-finite or negative times write as 0; hours are not limited to two digits.
std::string formatSRTTimestamp(double seconds);

// Building blocks of the readers, exposed for their tests.
namespace detail {

struct Timing {
  double start = 0;
  double end = 0;
};

// One leading U+FEFF removed, CR LF and then lone CR turned into LF. Returns the input unchanged
// (no copy) when there is nothing to do.
std::string_view normalizeLineEnds(std::string_view text, std::string& storage);
// Runs of non-blank lines; a line holding only spaces and tabs is blank.
std::vector<std::string> splitBlocks(std::string_view normalizedText);
std::optional<Timing> parseArrowTimingLine(std::string_view line);
// Fields cut at "," while fewer than maxSplitIndex have been cut (each trimmed); the rest, untrimmed, last.
// A comma joined by a combining mark is another character, not a separator.
std::vector<std::string> splitASSDialogue(std::string_view text, std::size_t maxSplitIndex);
// Stable sort by start then index, then renumbered from 1 through the sanitising initialiser.
void sortAndNormalize(std::vector<SubtitleCue>& cues);

}  // namespace detail
}  // namespace strevio::SubtitleParser
