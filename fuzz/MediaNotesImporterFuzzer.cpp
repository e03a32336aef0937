// Arbitrary bytes through the notes importer, and whatever it accepts through every exporter. Imported
// notes must be clean, and an export of them must import as the same notes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Engine/MediaNoteSRTExporter.h"
#include "StrevioCore/Models/MediaNoteExporter.h"

namespace {

// Input that the importer refuses ends the run early, and notes it accepts are first checked one
// by one, then exported as JSON and imported again, with both lists compared through their sorted
// keys. The same notes then go through the other writers, where only the subtitle cues are checked
// and the rest just have to return without throwing. A broken rule aborts the process, which the
// fuzzer reports as a crash.
void check(bool condition) {
  if (!condition) std::abort();
}

using NoteKey = std::tuple<std::string, std::string, std::string, double, double, bool, bool>;

// Sorting makes the comparison ignore note order while still counting duplicates. The two flags
// keep a missing time apart from a real -1, since both give -1 in the number fields.
std::vector<NoteKey> keys(const std::vector<strevio::MediaNote>& notes) {
  std::vector<NoteKey> out;
  for (const auto& note : notes) {
    out.emplace_back(note.id.uuidString(), note.text, std::string(note.tag.rawValue()),
                     note.timestampSeconds.value_or(-1), note.endTimestampSeconds.value_or(-1),
                     note.timestampSeconds.has_value(), note.endTimestampSeconds.has_value());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<strevio::MediaNote> notes;
  try {
    // Only a decoding error counts as a refusal; any other exception escapes and ends the run as a
    // crash.
    notes = strevio::MediaNoteExporter::importJSON(bytes);
  } catch (const platform::JsonDecodingError&) {
    return 0;
  }
  for (const auto& note : notes) {
    check(!platform::UnicodeText::trimmingWhitespaceAndNewlines(note.text).empty());
    if (note.timestampSeconds) check(std::isfinite(*note.timestampSeconds) && *note.timestampSeconds >= 0);
    // An end needs a start and must lie strictly after it: 5 to 5 fails, 5 to 5.5 passes. The
    // start is tested first, so an empty one is never dereferenced.
    if (note.endTimestampSeconds) {
      check(note.timestampSeconds && std::isfinite(*note.endTimestampSeconds) &&
            *note.endTimestampSeconds > *note.timestampSeconds);
    }
  }

  const std::string exported = strevio::MediaNoteExporter::exportJSON(notes, "Fuzz", 100);
  // This import is outside the try, so an export the importer refuses also crashes the run. Times
  // are compared exactly, with no tolerance for rounding.
  check(keys(strevio::MediaNoteExporter::importJSON(exported)) == keys(notes));

  const auto label = [](strevio::MediaNoteTag tag) { return std::string(tag.rawValue()); };
  (void)strevio::MediaNoteExporter::exportMarkdown(notes, "Fuzz", label);
  (void)strevio::MediaNoteExporter::exportChaptersText(notes);
  const auto cues = strevio::MediaNoteExporter::buildSubtitleCues(notes, 2, 100);
  // Unlike a note's own range, a cue may have zero length, but a NaN at either end fails the
  // comparison.
  for (const auto& cue : cues) check(cue.endTime >= cue.startTime);
  (void)strevio::MediaNoteExporter::exportSRT(notes, 2, std::nullopt);
  (void)strevio::MediaNoteExporter::toSubtitleTrack(notes, "Notes", 2, std::nullopt);
  return 0;
}
