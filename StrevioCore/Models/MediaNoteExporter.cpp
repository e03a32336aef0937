/*
 * Turns notes into JSON, Markdown, chapter text or subtitle cues, and reads JSON back into notes.
 * Import, Markdown, chapters and cues share one ordering, sortedNotes: timestamped notes by start,
 * then notes without a time, with creation date deciding between equal moments. Import accepts
 * several JSON shapes in a fixed order, then drops blank notes and sorts the rest. Cues are built
 * from the sorted, filtered notes, because each cue's end may depend on the start of the next. No
 * function changes the notes it is given.
 */
#include "StrevioCore/Models/MediaNoteExporter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <utility>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Models/MediaNotesDocument.h"
#include "StrevioCore/Models/MediaNotesExportEntry.h"
#include "StrevioCore/Models/StrevioTimeFormatter.h"
#include "StrevioCore/Models/SubtitleFormat.h"

namespace strevio::MediaNoteExporter {
namespace {

using platform::UnicodeText::trimmingWhitespaceAndNewlines;

// In seconds: starts up to about a millisecond apart count as one moment, and creation date then
// decides the order.
constexpr double kSameMomentTolerance = 0.001;
// Reading time allowed per user-visible character: 40 characters give 3 seconds.
constexpr double kSecondsPerCharacter = 0.075;
// Caps estimated durations only; an end set on the note itself may lie further away.
constexpr double kLongestReadingSeconds = 8;
// The next cue must start more than this after the current one before the current one is shortened
// to make room.
constexpr double kShortestOverlapGap = 0.3;
constexpr double kGapBeforeNextCue = 0.1;
constexpr double kMediaEndMargin = 0.5;
// A cue no longer than this is given kStretchedCue seconds instead.
constexpr double kShortestCue = 0.25;
constexpr double kStretchedCue = 0.5;

// A piece of a clock text in the C locale's floating-point syntax: decimal (through NumberText) or
// hexadecimal ("0x1E", "0x1.8p1"), each with an optional sign. Non-finite values are no number.
std::optional<double> clockNumber(std::string_view piece) {
  std::string_view body = piece;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // Without a hexadecimal prefix the whole piece, sign included, goes to the decimal parser. With
  // one, the sign and prefix must be taken off first, because from_chars does not accept "0x":
  // "-0x10" is read as 10 in hexadecimal and negated at the end, giving -16.
  if (body.size() < 2 || body[0] != '0' || (body[1] != 'x' && body[1] != 'X')) {
    return platform::NumberText::parseFiniteDouble(piece);
  }
  body.remove_prefix(2);
  // from_chars takes a sign of its own, which the syntax has only in front of the prefix.
  if (body.empty() || !(std::isxdigit(static_cast<unsigned char>(body.front())) || body.front() == '.')) {
    return std::nullopt;
  }
  double value = 0;
  const char* end = body.data() + body.size();
  const auto result = std::from_chars(body.data(), end, value, std::chars_format::hex);
  // The number must use up the whole piece, so trailing characters as in "0x1Ez" make it invalid.
  if (result.ptr != end) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // Too small rounds to zero, as strtod gives it; too large is no finite number.
    const std::size_t exponent = body.find_first_of("pP");
    // The sign of the exponent tells the two range errors apart: "0x1p-5000" becomes 0, while
    // "0x1p5000" is rejected.
    if (exponent == std::string_view::npos || exponent + 1 >= body.size() || body[exponent + 1] != '-') {
      return std::nullopt;
    }
    value = 0;
  } else if (result.ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// Whether a comes before b. With its tolerance this relation is not transitive (10.0, 10.0008 and 10.0016
// can form a cycle), so it must never reach std::sort; the merge sort below is well defined for any relation.
bool comesBefore(const MediaNote& a, const MediaNote& b) {
  // Notes with a time go before notes without one. After this line both have a start or neither
  // has, which makes the dereferences below valid.
  if (a.timestampSeconds.has_value() != b.timestampSeconds.has_value()) return a.timestampSeconds.has_value();
  if (a.timestampSeconds && std::fabs(*a.timestampSeconds - *b.timestampSeconds) > kSameMomentTolerance) {
    return *a.timestampSeconds < *b.timestampSeconds;
  }
  return a.createdAt < b.createdAt;
}

// Stable bottom-up merge sort of positions: an element of the right run moves ahead only when it comes
// strictly before the element of the left run, so ties keep their input order.
std::vector<std::size_t> exportOrder(const std::vector<MediaNote>& notes) {
  // Sorts indices, so notes are not copied while merging. With five notes the runs grow through
  // widths 1, 2 and 4. Zero or one note skips the loop and returns the identity order.
  const std::size_t count = notes.size();
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::vector<std::size_t> merged(count);
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t low = 0; low < count; low += 2 * width) {
      // Clamping to count handles a short tail: with five notes at width 1, the last run has low 4
      // and middle and high 5, so its element is simply copied across.
      const std::size_t middle = std::min(low + width, count);
      const std::size_t high = std::min(low + 2 * width, count);
      std::size_t left = low;
      std::size_t right = middle;
      std::size_t out = low;
      while (left < middle && right < high) {
        merged[out++] = comesBefore(notes[order[right]], notes[order[left]]) ? order[right++] : order[left++];
      }
      while (left < middle) merged[out++] = order[left++];
      while (right < high) merged[out++] = order[right++];
    }
    // After the swap, order holds the longer runs that the next pass reads, and merged becomes
    // scratch space again.
    order.swap(merged);
  }
  return order;
}

bool isBlank(const std::string& text) { return trimmingWhitespaceAndNewlines(text).empty(); }

std::string replacingLineFeeds(const std::string& text, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      out += replacement;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<MediaNote> notesFromEntries(const std::vector<MediaNotesExportEntry>& entries) {
  std::vector<MediaNote> notes;
  notes.reserve(entries.size());
  for (const MediaNotesExportEntry& entry : entries) notes.push_back(entry.toMediaNote());
  return notes;
}

// Tries three shapes in turn, and only a decoding error moves on to the next. MediaNote::fromJson
// comes last because it is lenient: it fills in missing keys and accepts even an empty object, so
// tried earlier it could claim data meant for another shape.
std::vector<MediaNote> decodeNotes(const nlohmann::json& value) {
  // A document is the export's own shape.
  try {
    return notesFromEntries(MediaNotesDocument::fromJson(value).notes);
  } catch (const platform::JsonDecodingError&) {
    // Not a document; try the bare entry list next.
  }
  if (value.is_array()) {
    try {
      // Local to the attempt, so one bad element discards the entries already read and the array
      // is decoded again from the start as notes; the two shapes are never mixed.
      std::vector<MediaNotesExportEntry> entries;
      entries.reserve(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) {
        entries.push_back(MediaNotesExportEntry::fromJson(value[i], "[" + std::to_string(i) + "]"));
      }
      return notesFromEntries(entries);
    } catch (const platform::JsonDecodingError&) {
      // Not entries; the library's own note objects are the last shape, and its error is the one reported.
    }
  }
  // Reached by an object that failed as a document as well as by plain values, so the document's
  // own error is not the one reported.
  if (!value.is_array()) throw platform::JsonDecodingError("expected an array of notes");
  std::vector<MediaNote> notes;
  notes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    notes.push_back(MediaNote::fromJson(value[i], "[" + std::to_string(i) + "]"));
  }
  return notes;
}

}  // namespace

std::vector<MediaNote> sortedNotes(const std::vector<MediaNote>& notes) {
  std::vector<MediaNote> sorted;
  sorted.reserve(notes.size());
  for (const std::size_t position : exportOrder(notes)) sorted.push_back(notes[position]);
  return sorted;
}

// Reads one to three colon-separated pieces as seconds, minutes and seconds, or hours, minutes and
// seconds: "1:02:03" gives 3600 + 120 + 3 = 3723. Pieces have no upper limit, so "90:00" is 5400
// and "1:75" is 135. A negative or unreadable piece makes the whole text invalid.
std::optional<double> parseTimecode(std::string_view text) {
  const std::string trimmed = trimmingWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= trimmed.size()) {
    std::size_t end = trimmed.find(':', start);
    if (end == std::string::npos) end = trimmed.size();
    // Empty pieces are dropped, not counted as zero: ":45" is 45 seconds and "1::30" is 90. A text
    // of colons alone leaves no pieces and is rejected below.
    if (end > start) pieces.push_back(trimmed.substr(start, end - start));
    start = end + 1;
  }
  if (pieces.empty() || pieces.size() > 3) return std::nullopt;
  // A decimal comma is accepted only in the last piece, the seconds: "1:02,5" gives 62.5.
  std::replace(pieces.back().begin(), pieces.back().end(), ',', '.');

  std::vector<double> values;
  for (const std::string& piece : pieces) {
    const std::optional<double> value = clockNumber(piece);
    if (!value || *value < 0) return std::nullopt;
    values.push_back(*value);
  }
  double total = 0;
  if (values.size() == 3) total = values[0] * 3600 + values[1] * 60 + values[2];
  if (values.size() == 2) total = values[0] * 60 + values[1];
  if (values.size() == 1) total = values[0];
  // Huge pieces can still add up past the double range; that is no time either.
  if (!std::isfinite(total)) return std::nullopt;
  return total;
}

// Stamps the document with the current time, so two exports of the same notes can differ. The
// notes are handed over in the caller's order, without sorting or filtering here.
std::string exportJSON(const std::vector<MediaNote>& notes, const std::string& mediaTitle,
                       std::optional<double> mediaDurationSeconds) {
  const MediaNotesDocument document(1, "Strevio", platform::Date::now(), mediaTitle, mediaDurationSeconds, notes);
  return platform::JsonWriter::write(document.toJson(), platform::JsonStyle::pretty);
}

std::vector<MediaNote> importJSON(std::string_view bytes) {
  const std::optional<nlohmann::json> value = platform::JsonReader::parse(bytes);
  if (!value) throw platform::JsonDecodingError("The notes are not valid JSON");
  std::vector<MediaNote> notes = decodeNotes(*value);
  // Blankness is judged on trimmed text, but the notes that remain keep their text untrimmed.
  std::erase_if(notes, [](const MediaNote& note) { return isBlank(note.text); });
  return sortedNotes(notes);
}

// Splits the sorted notes into two sections by whether they have a start, not by tag, so a note
// under General Notes can still carry a tag prefix. A section without notes gets no heading.
std::string exportMarkdown(const std::vector<MediaNote>& notes, const std::string& mediaTitle,
                           const std::function<std::string(MediaNoteTag)>& tagLabel) {
  std::vector<MediaNote> general;
  std::vector<MediaNote> timestamped;
  // sortedNotes returns a fresh vector that lives for the whole loop, so its notes can be moved
  // out without touching the caller's.
  for (MediaNote& note : sortedNotes(notes)) (note.timestampSeconds ? timestamped : general).push_back(std::move(note));

  const auto prefix = [&](MediaNoteTag tag) -> std::string {
    // The general tag gets no prefix, and tagLabel is not called for it.
    if (tag == MediaNoteTag::general) return "";
    // Appended, not `"[" + ...`: g++ 12 warns falsely (-Wrestrict) on that form once inlined.
    return std::string("[").append(tagLabel(tag)).append("] ");
  };
  const auto body = [](const std::string& text) {
    // Continuation lines are indented by two spaces so that Markdown keeps them inside the same
    // list item.
    return replacingLineFeeds(trimmingWhitespaceAndNewlines(text), "\n  ");
  };

  std::vector<std::string> lines{"# " + mediaTitle, ""};
  if (!general.empty()) {
    lines.emplace_back("## General Notes");
    for (const MediaNote& note : general) lines.push_back("- " + prefix(note.tag) + body(note.text));
    lines.emplace_back("");
  }
  if (!timestamped.empty()) {
    lines.emplace_back("## Timestamped Notes");
    for (const MediaNote& note : timestamped) {
      lines.push_back("- **[" + StrevioTimeFormatter::formatClock(*note.timestampSeconds) + "]** " + prefix(note.tag) +
                      body(note.text));
    }
    lines.emplace_back("");
  }

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Newlines go between lines, so the empty string that ends each section also ends the output
    // with a line break; with no notes the result is the title line and one newline.
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::optional<std::string> exportChaptersText(const std::vector<MediaNote>& notes) {
  std::string out;
  for (const MediaNote& note : sortedNotes(notes)) {
    if (!note.timestampSeconds) continue;
    // Each chapter takes one line, so line feeds within a title become spaces: a note of "Intro"
    // and "Part 2" on two lines becomes "Intro Part 2".
    const std::string title = replacingLineFeeds(trimmingWhitespaceAndNewlines(note.text), " ");
    if (title.empty()) continue;
    out += StrevioTimeFormatter::formatClock(*note.timestampSeconds);
    out += ' ';
    out += title;
    out += '\n';
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Fixes each cue's end in steps whose order matters: take the note's end or estimate one, shorten
// it before the next cue, cut it at the media end, and last enforce a minimum length. Because the
// minimum comes last, it wins over the two cuts.
std::vector<SubtitleCue> buildSubtitleCues(const std::vector<MediaNote>& notes, double defaultDuration,
                                           std::optional<double> mediaDuration) {
  struct Candidate {
    double start;
    std::optional<double> end;
    std::string text;
  };
  // Filtering is finished before any end is computed, so a skipped note neither shortens the cue
  // before it nor leaves a gap in the numbering.
  std::vector<Candidate> candidates;
  for (const MediaNote& note : sortedNotes(notes)) {
    if (!note.timestampSeconds) continue;
    std::string text = trimmingWhitespaceAndNewlines(note.text);
    if (text.empty()) continue;
    candidates.push_back({*note.timestampSeconds, note.endTimestampSeconds, std::move(text)});
  }

  // A NaN or infinite default would spoil the arithmetic below, so it is replaced by the cap.
  const double fallbackDuration = std::isfinite(defaultDuration) ? defaultDuration : kLongestReadingSeconds;
  const bool hasMediaEnd = mediaDuration && std::isfinite(*mediaDuration);

  std::vector<SubtitleCue> cues;
  cues.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& candidate = candidates[i];
    const double s = candidate.start;
    double e;
    if (candidate.end) {
      e = *candidate.end;
    } else {
      const double readingTime =
          kSecondsPerCharacter * static_cast<double>(platform::UnicodeText::graphemeCount(candidate.text));
      // The longer of default and reading time, capped at 8 seconds. With a default of 3, 100
      // characters give 7.5 seconds, and 120 would give 9 but are held to 8.
      e = s + std::min(std::max(fallbackDuration, readingTime), kLongestReadingSeconds);
    }
    if (i + 1 < candidates.size()) {
      const double nextStart = candidates[i + 1].start;
      // With a start of 10, an end of 14 and the next start at 12, the end becomes 11.9. If the
      // next starts at 10.2, it is too close and the two cues overlap.
      if (s + kShortestOverlapGap < nextStart && e > nextStart - kGapBeforeNextCue) e = nextStart - kGapBeforeNextCue;
    }
    // With media of 100 seconds, a cue from 98 to 104 ends at 100. One starting at 99.8 is within
    // the margin and keeps its end, since cutting it would leave almost nothing to read.
    if (hasMediaEnd && s + kMediaEndMargin < *mediaDuration && e > *mediaDuration) e = *mediaDuration;
    // Catches very short spans: a note from 10 to 10.1 is shown until 10.5.
    if (e <= s + kShortestCue) e = s + kStretchedCue;
    cues.emplace_back(platform::Uuid(), static_cast<int64_t>(i + 1), s, e, candidate.text);
  }
  return cues;
}

// Returns nothing instead of an empty track when no note has both a start and visible text. The
// track and its cues get new ids on each call, so ids cannot be used to match one export with
// another.
std::optional<SubtitleTrack> toSubtitleTrack(const std::vector<MediaNote>& notes, const std::string& trackName,
                                             double defaultDuration, std::optional<double> mediaDuration) {
  std::vector<SubtitleCue> cues = buildSubtitleCues(notes, defaultDuration, mediaDuration);
  if (cues.empty()) return std::nullopt;
  return SubtitleTrack(platform::Uuid(), trackName, "notes", SubtitleFormat::srt, std::move(cues), 0, std::nullopt);
}

}  // namespace strevio::MediaNoteExporter
