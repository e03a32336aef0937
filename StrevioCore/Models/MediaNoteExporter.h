#pragma once
// The forms a user takes media notes out of the player in, and their reading back. Stateless and pure apart
// from the current time and fresh identifiers; nothing here touches the file system. Every export first puts
// the notes in the order of sortedNotes(), and the import returns them in that order.
// The SRT rendering needs the subtitle writer and lives with it (StrevioCore/Engine/MediaNoteSRTExporter.h).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "StrevioCore/Models/MediaNote.h"
#include "StrevioCore/Models/MediaNoteTag.h"
#include "StrevioCore/Models/SubtitleCue.h"
#include "StrevioCore/Models/SubtitleTrack.h"

namespace strevio::MediaNoteExporter {

// The one order in which notes are listed and exported: timestamped notes by time, then general notes by
// creation. Starts within 0.001 s of each other count as the same moment and go by createdAt. Stable.
std::vector<MediaNote> sortedNotes(const std::vector<MediaNote>& notes);

// "90", "1:30", "1:02:03", "0:07,25" (a decimal comma only in the seconds) to seconds; minutes and
// seconds may exceed 59. Nothing for negative, non-finite or unreadable pieces, or for four pieces or more.
std::optional<double> parseTimecode(std::string_view text);

// The notes document (schema 1, app "Strevio"), pretty-printed with sorted keys, as UTF-8 bytes.
// Throws platform::JsonEncodingError when a value cannot be written (a non-finite time set directly).
std::string exportJSON(const std::vector<MediaNote>& notes, const std::string& mediaTitle,
                       std::optional<double> mediaDurationSeconds);
// Accepts a notes document, an array of export entries, or an array of library note objects, in that order.
// Notes with blank text are dropped. Throws platform::JsonDecodingError (of the last shape tried) when none
// decodes.
std::vector<MediaNote> importJSON(std::string_view bytes);

// A title line, then "## General Notes" and "## Timestamped Notes" sections; ends with one line feed.
// `tagLabel` names every tag but general, which has no prefix.
std::string exportMarkdown(const std::vector<MediaNote>& notes, const std::string& mediaTitle,
                           const std::function<std::string(MediaNoteTag)>& tagLabel);
// "<clock> <title>" per timestamped note with a non-blank text; absent when there is no such line.
std::optional<std::string> exportChaptersText(const std::vector<MediaNote>& notes);

// One cue per timestamped note with a non-blank text, lasting its own span or its reading time (at least
// the default duration, at most 8 s), kept clear of the next cue and the media's end. Numbered from 1.
std::vector<SubtitleCue> buildSubtitleCues(const std::vector<MediaNote>& notes, double defaultDuration,
                                           std::optional<double> mediaDuration);
// The cues as a track with the language code "notes"; absent when there is no cue.
std::optional<SubtitleTrack> toSubtitleTrack(const std::vector<MediaNote>& notes, const std::string& trackName,
                                             double defaultDuration, std::optional<double> mediaDuration);

}  // namespace strevio::MediaNoteExporter
