/*
 * Exercises the note exporter: its sort order, the timecode parser, JSON export and import,
 * Markdown, chapter lines and subtitle cues. The sections build on one another, since the exported
 * formats are expected in the order fixed by the sort tests, and JSON import uses timecodes like
 * those in the parser table. Notes come from one helper with a fixed creation date and numbered
 * ids, which lets whole documents be compared as literal text. Notes without a timestamp, called
 * general, and notes with blank text recur throughout because the formats treat them differently.
 */
#include "StrevioCore/Models/MediaNoteExporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <fmt/format.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "StrevioCore/Models/MediaNotesDocument.h"

namespace strevio {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const platform::Date kCreated(1714564800);  // 2024-05-01T12:00:00Z

// Pads n to the twelve digits of the last UUID group, so uuid(1) ends in 000000000001. n must not
// be negative: the parse result is dereferenced unchecked, and a sign would take the place of a
// digit.
platform::Uuid uuid(int n) { return *platform::Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012}", n)); }

// createdOffset is in seconds from kCreated, and the update time is set one minute after creation.
// Notes made without an offset therefore share both dates, which the tie tests depend on.
MediaNote makeNote(int n, std::optional<double> start, std::string text, double createdOffset = 0,
                   MediaNoteTag tag = MediaNoteTag::general, std::optional<double> end = std::nullopt) {
  const platform::Date created = kCreated.addingTimeInterval(createdOffset);
  return MediaNote(uuid(n), start, end, std::move(text), tag, created, created.addingTimeInterval(60));
}

std::vector<std::string> texts(const std::vector<MediaNote>& notes) {
  std::vector<std::string> out;
  for (const auto& note : notes) out.push_back(note.text);
  return out;
}

// Passed to the Markdown export as its label callback. The general tag leaves the switch and
// shares the final return, so the function yields a label for any value.
std::string tagLabel(MediaNoteTag tag) {
  switch (tag) {
    case MediaNoteTag::important:
      return "Important";
    case MediaNoteTag::todo:
      return "To do";
    case MediaNoteTag::quote:
      return "Quote";
    case MediaNoteTag::question:
      return "Question";
    case MediaNoteTag::general:
      break;
  }
  return "General";
}

// --- Order

TEST(MediaNoteExporterSort, TimestampedFirstThenGeneralByCreation) {
  // Creation offsets run against the timestamps on purpose: "at 0" was created last yet comes
  // first. Creation time decides between the two general notes, where 10 precedes 50.
  const std::vector<MediaNote> notes{
      makeNote(1, std::nullopt, "general late", 50),
      makeNote(2, 30, "at 30", 0),
      makeNote(3, std::nullopt, "general early", 10),
      makeNote(4, 5, "at 5", 99),
      makeNote(5, 0, "at 0", 100),
  };
  EXPECT_EQ(texts(MediaNoteExporter::sortedNotes(notes)),
            (std::vector<std::string>{"at 0", "at 5", "at 30", "general early", "general late"}));
}

TEST(MediaNoteExporterSort, SameMomentGoesByCreation) {
  // Times up to 0.001 s apart count as the same moment, and then creation decides. The second row
  // shows it: "a" is earlier by 0.0004 s, yet "b" wins because it was created first. In the last
  // row the gap of 0.002 s exceeds the tolerance, so time decides and "a" leads.
  struct Row {
    double first, second;
    std::vector<std::string> expected;
  };
  // "a" is created after "b".
  const Row rows[] = {
      {10.0004, 10.0, {"b", "a"}}, {10.0, 10.0004, {"b", "a"}}, {10.001, 10.0, {"b", "a"}},
      {10.002, 10.0, {"b", "a"}},  {10.0, 10.002, {"a", "b"}},
  };
  for (const auto& row : rows) {
    const std::vector<MediaNote> notes{makeNote(1, row.first, "a", 5), makeNote(2, row.second, "b", 1)};
    EXPECT_EQ(texts(MediaNoteExporter::sortedNotes(notes)), row.expected) << row.first << " " << row.second;
  }
}

// These notes share one creation date, so nothing but the input order is left to separate equals;
// the sort has to be stable within both the timestamped and the general group.
TEST(MediaNoteExporterSort, TiesKeepInputOrder) {
  const std::vector<MediaNote> notes{makeNote(1, 3, "first"), makeNote(2, 3, "second"),
                                     makeNote(3, std::nullopt, "third"), makeNote(4, std::nullopt, "fourth"),
                                     makeNote(5, 3, "fifth")};
  EXPECT_EQ(texts(MediaNoteExporter::sortedNotes(notes)),
            (std::vector<std::string>{"first", "second", "fifth", "third", "fourth"}));
  EXPECT_TRUE(MediaNoteExporter::sortedNotes({}).empty());
}

TEST(MediaNoteExporterSort, InconsistentToleranceChainsStayWellDefined) {
  // 10.0 ~ 10.0008 ~ 10.0016, yet 10.0 < 10.0016: the relation is not transitive. With creation times
  // chosen to make a cycle, the order must still be a deterministic permutation of the input.
  std::vector<MediaNote> notes;
  // The times take seven values from 10.0 to 10.0048. Neighbours are 0.0008 s apart and count as
  // equal, while two steps make 0.0016 s and do not. Creation offsets cycle through 0 to 10 to
  // conflict with the times.
  for (int i = 0; i < 300; ++i) {
    notes.push_back(makeNote(i, 10.0 + 0.0008 * (i % 7), std::to_string(i), static_cast<double>((i * 37) % 11)));
  }
  // Created long before the others, yet it must still end up last, because having no timestamp
  // outweighs creation time.
  notes.push_back(makeNote(1000, std::nullopt, "general", -1000));
  const auto sorted = MediaNoteExporter::sortedNotes(notes);
  ASSERT_EQ(sorted.size(), notes.size());
  EXPECT_EQ(sorted.back().text, "general");
  auto inputIds = texts(notes);
  auto outputIds = texts(sorted);
  // Sorting both text lists compares them as multisets, which shows that no note was lost or
  // duplicated without fixing the order within the chain.
  std::sort(inputIds.begin(), inputIds.end());
  std::sort(outputIds.begin(), outputIds.end());
  EXPECT_EQ(inputIds, outputIds);
  EXPECT_EQ(texts(MediaNoteExporter::sortedNotes(notes)), texts(sorted));
}

TEST(MediaNoteExporterSort, LargeInputInTimeOrder) {
  // The fixed seed makes the generated notes the same on repeated runs with a given standard
  // library.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> times(0, 10000);
  std::vector<MediaNote> notes;
  // Rounding puts the times on a grid of 0.01 s between 0 and 100, ten times the tolerance, so two
  // notes are either at the same moment or clearly apart. Using i as the creation offset gives
  // repeated times a known order.
  for (int i = 0; i < 5000; ++i) notes.push_back(makeNote(i, std::round(times(random)) * 0.01, "n", i));
  const auto sorted = MediaNoteExporter::sortedNotes(notes);
  ASSERT_EQ(sorted.size(), notes.size());
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const double previous = *sorted[i - 1].timestampSeconds;
    const double current = *sorted[i].timestampSeconds;
    // Neighbours must rise in time or, within the tolerance, not fall in creation time.
    EXPECT_TRUE(previous < current ||
                (std::fabs(previous - current) <= 0.001 && sorted[i - 1].createdAt <= sorted[i].createdAt))
        << i;
  }
}

// --- Timecodes

TEST(MediaNoteExporterTimecode, Parse) {
  struct Row {
    const char* text;
    std::optional<double> seconds;
  };
  // Up to three colon-separated parts are read as hours, minutes and seconds. Empty parts are
  // skipped, so "1::30" is 90, but at least one must remain. Parts may exceed 59 or have
  // fractions: "1:75" is 60 + 75 = 135 and "1.5:30" is 90 + 30 = 120. A comma serves as the
  // decimal mark in the last part but not in an earlier one. Outer whitespace is trimmed, inner
  // whitespace and minus signs are refused, and "1e308:0:0" fails because multiplying by 3600
  // overflows to infinity.
  const Row rows[] = {
      {"90", 90},
      {"1:30", 90},
      {"  1:02:03 \n", 3723},
      {"01:02:03,5", 3723.5},
      {"0:07,25", 7.25},
      {"1:75", 135},
      {"1::30", 90},
      {":30", 30},
      {"1.5:30", 120},
      {"0.5:0:0", 1800},
      {"+5", 5},
      {"1:2:3:4", std::nullopt},
      {"-5", std::nullopt},
      {"1:-5", std::nullopt},
      {"1: 30", std::nullopt},
      {"1,5:00", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {":", std::nullopt},
      {"soon", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1:30s", std::nullopt},
      {"1e308:0:0", std::nullopt},
      {"1e3", 1000},
      // Hexadecimal numbers are part of the C locale's number syntax.
      {"0x10", 16},
      {"1:0x1E", 90},
      {"0x1e", 30},
      {"0X1p4", 16},
      {"0x1.8p1", 3},
      {"0x.8", 0.5},
      {"0:0x1,8", 1.5},
      {"+0x1:0", 60},
      {"0x1p-2000", 0},
      {"0x1p2000", std::nullopt},
      {"-0x1", std::nullopt},
      {"0x", std::nullopt},
      {"0x-1", std::nullopt},
      {"0x+1", std::nullopt},
      {"0xg", std::nullopt},
      {"0x1q", std::nullopt},
      {"0x.", std::nullopt},
      {"0x1p", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(MediaNoteExporter::parseTimecode(row.text), row.seconds) << row.text;
}

// --- JSON export and import

TEST(MediaNoteExporterJSON, ExactDocumentText) {
  // Listed with the general note first, so the expected text also proves that the export sorts its
  // notes.
  const std::vector<MediaNote> notes{
      makeNote(2, std::nullopt, "Overall fine", 30),
      makeNote(1, 12.5, "Look \"here\"", 0, MediaNoteTag::important, 14),
  };
  // exportedAt is written in whole seconds. Without rounding down, an export at 10.7 s would read
  // back as 10 and seem to precede a start taken at 10.6.
  const platform::Date before(std::floor(platform::Date::now().timeIntervalSince1970()));
  const std::string text = MediaNoteExporter::exportJSON(notes, "Talk / Q&A", 61.5);
  const platform::Date after = platform::Date::now();

  const auto parsed = platform::JsonReader::parse(text);
  ASSERT_TRUE(parsed.has_value());
  // The export time cannot be known in advance, so it is read back, checked against the two bounds
  // and then spliced into the expected text.
  const std::string exportedAt = (*parsed)["exportedAt"].get<std::string>();
  const auto exportedDate = platform::Date::parseISO8601(exportedAt);
  ASSERT_TRUE(exportedDate.has_value());
  EXPECT_GE(*exportedDate, before);
  EXPECT_LE(*exportedDate, after);

  // Keys come out in alphabetical order and slashes are escaped. The timecode drops the fraction,
  // turning 12.5 into "00:12", while timestampSeconds keeps it. The general note omits its three
  // time keys instead of writing null.
  const std::string expected = R"({
  "app" : "Strevio",
  "exportedAt" : ")" + exportedAt +
                               R"(",
  "mediaDurationSeconds" : 61.5,
  "mediaTitle" : "Talk \/ Q&A",
  "notes" : [
    {
      "createdAt" : "2024-05-01T12:00:00Z",
      "endTimestampSeconds" : 14,
      "id" : "00000000-0000-4000-8000-000000000001",
      "tag" : "important",
      "text" : "Look \"here\"",
      "timecode" : "00:12",
      "timestampSeconds" : 12.5,
      "updatedAt" : "2024-05-01T12:01:00Z"
    },
    {
      "createdAt" : "2024-05-01T12:00:30Z",
      "id" : "00000000-0000-4000-8000-000000000002",
      "tag" : "general",
      "text" : "Overall fine",
      "updatedAt" : "2024-05-01T12:01:30Z"
    }
  ],
  "schemaVersion" : 1
})";
  EXPECT_EQ(text, expected);
}

TEST(MediaNoteExporterJSON, DurationAndEmptyList) {
  // Zero, NaN, infinite, negative and absent durations are treated alike: the key is left out. The
  // notes array is written even when empty, so readers can count on it.
  for (const auto& duration : {std::optional<double>(0.0), std::optional<double>(kNaN), std::optional<double>(kInf),
                               std::optional<double>(-3.0), std::optional<double>()}) {
    const std::string text = MediaNoteExporter::exportJSON({}, "", duration);
    EXPECT_EQ(text.find("mediaDurationSeconds"), std::string::npos) << text;
    EXPECT_NE(text.find("\"notes\" : []"), std::string::npos) << text;
  }
}

TEST(MediaNoteExporterJSON, NonFiniteTimeSetDirectlyFailsWithTheEncoderError) {
  MediaNote note = makeNote(1, 5, "x");
  // Written to the field after construction, so the value reaches the encoder as it is. The export
  // must then throw, not leave the time out or write null.
  note.timestampSeconds = kNaN;
  EXPECT_THROW(MediaNoteExporter::exportJSON({note}, "T", std::nullopt), platform::JsonEncodingError);
}

TEST(MediaNoteExporterJSON, RoundTripGivesTheSameNotes) {
  const std::vector<MediaNote> notes{
      makeNote(1, std::nullopt, "General\nwith lines  ", 40, MediaNoteTag::question),
      makeNote(2, 3723.25, "  Spaced  ", 10, MediaNoteTag::quote, 3800),
      makeNote(3, 10, "   \n ", 0),  // blank: dropped by the import
      makeNote(4, 0, "Start", 20, MediaNoteTag::todo),
      makeNote(5, 10.0004, "Same moment", -5, MediaNoteTag::important),
  };
  const auto imported = MediaNoteExporter::importJSON(MediaNoteExporter::exportJSON(notes, "Film", 4000));
  // The export sorts before writing, so the import is compared with the sorted notes and not with
  // the input. Texts must keep their outer spaces and newlines, unlike in the Markdown and chapter
  // formats.
  std::vector<MediaNote> expected = MediaNoteExporter::sortedNotes(notes);
  std::erase_if(expected, [](const MediaNote& note) { return note.id == uuid(3); });
  EXPECT_EQ(imported, expected);
}

TEST(MediaNoteExporterJSON, RoundTripKeepsWholeSecondsOfDates) {
  MediaNote note = makeNote(1, 1, "x");
  // The fraction is cut off, not rounded: .75 would otherwise move the creation date up to
  // 1714564801.
  note.createdAt = platform::Date(1714564800.75);
  note.updatedAt = platform::Date(1714564801.25);
  const auto imported = MediaNoteExporter::importJSON(MediaNoteExporter::exportJSON({note}, "T", std::nullopt));
  ASSERT_EQ(imported.size(), 1U);
  EXPECT_EQ(imported[0].createdAt, platform::Date(1714564800));
  EXPECT_EQ(imported[0].updatedAt, platform::Date(1714564801));
}

TEST(MediaNoteExporterJSON, ImportAcceptsAnySchemaVersion) {
  nlohmann::json document =
      *platform::JsonReader::parse(MediaNoteExporter::exportJSON({makeNote(1, 5, "five")}, "T", std::nullopt));
  // The version number is not used to refuse a document, so a 7 in place of the exported 1 imports
  // as before.
  document["schemaVersion"] = 7;
  const auto notes = MediaNoteExporter::importJSON(platform::JsonWriter::write(document));
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_EQ(notes[0].text, "five");
}

TEST(MediaNoteExporterJSON, ImportBareEntriesWithTimecodes) {
  // Entries are also accepted as a bare array without the document around them. As
  // timestampSeconds is missing, the time comes from the timecode: "1:02:03" is 3600 + 120 + 3 =
  // 3723. One that cannot be parsed makes the note general instead of failing the import. The
  // result is sorted, so "early" comes first.
  const auto notes = MediaNoteExporter::importJSON(R"([
    {"id": "00000000-0000-4000-8000-000000000001", "timecode": "1:02:03", "tag": "todo", "text": "late",
     "createdAt": "2024-05-01T12:00:00Z", "updatedAt": "2024-05-01T12:00:00Z"},
    {"id": "00000000-0000-4000-8000-000000000002", "timecode": "00:05", "tag": "quote", "text": "early",
     "createdAt": "2024-05-01T12:00:00Z", "updatedAt": "2024-05-01T12:00:00Z"},
    {"id": "00000000-0000-4000-8000-000000000003", "timecode": "someday", "tag": "general", "text": "general",
     "createdAt": "2024-05-01T12:00:00Z", "updatedAt": "2024-05-01T12:00:00Z"}
  ])");
  ASSERT_EQ(notes.size(), 3U);
  EXPECT_EQ(notes[0].text, "early");
  EXPECT_EQ(notes[0].timestampSeconds, 5.0);
  EXPECT_EQ(notes[0].tag, MediaNoteTag::quote);
  EXPECT_EQ(notes[1].timestampSeconds, 3723.0);
  EXPECT_EQ(notes[1].id, uuid(1));
  EXPECT_FALSE(notes[2].timestampSeconds.has_value());
}

TEST(MediaNoteExporterJSON, ImportLibraryNoteObjects) {
  const platform::Date before = platform::Date::now();
  // Loose objects get defaults: a fresh id for each, and the current time for both dates. The
  // negative timestamp is raised to 0, which still counts as timestamped and puts "second" ahead
  // of "no id". The blank note is dropped.
  const auto notes = MediaNoteExporter::importJSON(R"([{"text": "no id"}, {"text": "  "}, {"text": "second",
      "timestampSeconds": -2, "tag": "important"}])");
  const platform::Date after = platform::Date::now();
  ASSERT_EQ(notes.size(), 2U);
  EXPECT_EQ(notes[0].text, "second");
  EXPECT_EQ(notes[0].timestampSeconds, 0.0);
  EXPECT_EQ(notes[1].text, "no id");
  EXPECT_NE(notes[0].id, notes[1].id);
  EXPECT_GE(notes[1].createdAt, before);
  EXPECT_LE(notes[1].createdAt, after);
  EXPECT_EQ(notes[1].updatedAt, notes[1].createdAt);
}

TEST(MediaNoteExporterJSON, MalformedEntryFallsThroughToNoteObjects) {
  // The second element lacks the entry's required keys, so the whole list is read as library notes,
  // which do not know "timecode".
  const auto notes = MediaNoteExporter::importJSON(R"([
    {"id": "00000000-0000-4000-8000-000000000001", "timecode": "0:30", "tag": "todo", "text": "entry",
     "createdAt": "2024-05-01T12:00:00Z", "updatedAt": "2024-05-01T12:00:00Z"},
    {"text": "loose"}
  ])");
  ASSERT_EQ(notes.size(), 2U);
  // The first element would have been valid as an entry with a time of 30 s; that time is lost
  // because the format is chosen for the list as a whole.
  EXPECT_FALSE(notes[0].timestampSeconds.has_value());
  EXPECT_FALSE(notes[1].timestampSeconds.has_value());
}

TEST(MediaNoteExporterJSON, ImportFailures) {
  struct Row {
    const char* input;
    const char* message;
  };
  // Input that does not fit the document form is tried as a list, so an incomplete document
  // reports a missing array and not its missing keys. In the second row the fractional seconds in
  // exportedAt are enough to cause this. Errors inside a list name the element and key, and text
  // left after the first JSON value, as in "[] []", makes the input invalid.
  const Row rows[] = {
      {R"({"notes": []})", "expected an array of notes"},
      {R"({"schemaVersion": 1, "app": "Strevio", "exportedAt": "2024-05-01T12:00:00.5Z", "mediaTitle": "T",
           "notes": []})",
       "expected an array of notes"},
      {R"("text")", "expected an array of notes"},
      {R"([{"tag": "Important", "text": "x"}])", "[0].tag: 'Important' is not a note tag"},
      {R"([1])", "[0]: expected an object, found a number"},
      {R"([{"createdAt": "2024-05-01 12:00:00"}])", "[0].createdAt: is not an ISO-8601 date"},
      {"not json", "The notes are not valid JSON"},
      {"", "The notes are not valid JSON"},
      {"[] []", "The notes are not valid JSON"},
  };
  for (const auto& row : rows) {
    // Caught by hand because the message matters as well as the type. ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
      MediaNoteExporter::importJSON(row.input);
      ADD_FAILURE() << "no error for " << row.input;
    } catch (const platform::JsonDecodingError& error) {
      EXPECT_EQ(std::string(error.what()), row.message) << row.input;
    }
  }
}

TEST(MediaNoteExporterJSON, DocumentWithOneBadEntryFailsAsAWhole) {
  nlohmann::json document = *platform::JsonReader::parse(
      MediaNoteExporter::exportJSON({makeNote(1, 5, "a"), makeNote(2, 6, "b")}, "T", std::nullopt));
  // Neither the valid first note nor a looser reading rescues the import: the fallback accepts
  // arrays, and this is an object.
  document["notes"][1].erase("id");
  EXPECT_THROW(MediaNoteExporter::importJSON(platform::JsonWriter::write(document)), platform::JsonDecodingError);
}

// --- Markdown

TEST(MediaNoteExporterMarkdown, BothSections) {
  const std::vector<MediaNote> notes{
      makeNote(1, 3600, " Blank? ", 0),
      makeNote(2, std::nullopt, "Fix audio", 5, MediaNoteTag::todo),
      makeNote(3, 75, "Line one\nLine two\n", 0, MediaNoteTag::quote),
      makeNote(4, std::nullopt, "Overall", 1),
      makeNote(5, 10, "   ", 0, MediaNoteTag::important),
  };
  // General notes come first here, the reverse of the sort order, and each section keeps its own
  // sorted order. Texts are trimmed and further lines are indented by two spaces to stay within
  // the list item. The general tag prints no label. A blank note keeps its line, leaving a space
  // after the label.
  EXPECT_EQ(MediaNoteExporter::exportMarkdown(notes, "My Film", tagLabel),
            "# My Film\n"
            "\n"
            "## General Notes\n"
            "- Overall\n"
            "- [To do] Fix audio\n"
            "\n"
            "## Timestamped Notes\n"
            "- **[00:10]** [Important] \n"
            "- **[01:15]** [Quote] Line one\n"
            "  Line two\n"
            "- **[1:00:00]** Blank?\n");
}

// A section without notes loses its heading as well. With no notes at all, just the title line
// remains, and the title is neither trimmed nor escaped.
TEST(MediaNoteExporterMarkdown, OneSectionOrNone) {
  EXPECT_EQ(MediaNoteExporter::exportMarkdown({makeNote(1, std::nullopt, "g")}, "T", tagLabel),
            "# T\n\n## General Notes\n- g\n");
  EXPECT_EQ(MediaNoteExporter::exportMarkdown({makeNote(1, 1, "t", 0, MediaNoteTag::question)}, "T", tagLabel),
            "# T\n\n## Timestamped Notes\n- **[00:01]** [Question] t\n");
  EXPECT_EQ(MediaNoteExporter::exportMarkdown({}, " *Raw* title ", tagLabel), "#  *Raw* title \n");
}

// --- Chapters

TEST(MediaNoteExporterChapters, Lines) {
  const std::vector<MediaNote> notes{
      makeNote(1, 75, " Intro\nPart two "),
      makeNote(2, std::nullopt, "General"),
      makeNote(3, 30, " \n "),
      makeNote(4, 75.9, "Same clock", 1),
      makeNote(5, 3600, "Finale", 0, MediaNoteTag::important, 3700),
  };
  // Line breaks become spaces, since a chapter takes one line. The clock drops fractions, so 75
  // and 75.9 both print 01:15 and both stay. General and blank notes are skipped, and tags and end
  // times play no part.
  EXPECT_EQ(MediaNoteExporter::exportChaptersText(notes), "01:15 Intro Part two\n01:15 Same clock\n1:00:00 Finale\n");
  // When no note qualifies the result is an absent value, not an empty string, so callers can tell
  // that there is nothing to write.
  EXPECT_FALSE(MediaNoteExporter::exportChaptersText({makeNote(1, std::nullopt, "General")}).has_value());
  EXPECT_FALSE(MediaNoteExporter::exportChaptersText({makeNote(1, 3, "  ")}).has_value());
  EXPECT_FALSE(MediaNoteExporter::exportChaptersText({}).has_value());
}

// --- Subtitle cues

struct CueCase {
  const char* name;
  std::vector<MediaNote> notes;
  double defaultDuration;
  std::optional<double> mediaDuration;
  // Expected start and end of each cue in seconds, in cue order.
  std::vector<std::pair<double, double>> times;
};

TEST(MediaNoteExporterCues, Timing) {
  const std::string twenty(20, 'x');
  const std::string twoHundred(200, 'y');
  std::string emoji;
  // Each round appends one family emoji of 18 bytes and five code points that counts as a single
  // grapheme. 40 graphemes need 3 s of reading time, whereas counting bytes or code points would
  // run into the 8 s cap.
  for (int i = 0; i < 40; ++i) emoji += "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  // Without an explicit end, a cue lasts for the default or the reading time, whichever is longer,
  // up to 8 s. Reading time is 0.075 s per character, so 60 characters need 4.5 s. The next note
  // cuts a cue 0.1 s before its own start, 12 giving 11.9, unless it starts too soon, as at 10.2
  // after 10. Cues last at least 0.5 s, applied after the cut: a next note at 10.35 cuts to 10.25,
  // which is stretched to 10.5 and overlaps.
  const CueCase cases[] = {
      {"20 characters at default 2", {makeNote(1, 5, twenty)}, 2, std::nullopt, {{5, 7}}},
      {"200 characters capped at 8", {makeNote(1, 5, twoHundred)}, 2, std::nullopt, {{5, 13}}},
      {"reading time beats the default", {makeNote(1, 0, std::string(60, 'z'))}, 2, std::nullopt, {{0, 4.5}}},
      {"graphemes, not bytes", {makeNote(1, 0, emoji)}, 1, std::nullopt, {{0, 3}}},
      {"next note 2 s later", {makeNote(1, 10, twenty), makeNote(2, 12, "b")}, 5, std::nullopt, {{10, 11.9}, {12, 17}}},
      {"next note within 0.3 s overlaps",
       {makeNote(1, 10, twenty), makeNote(2, 10.2, "b")},
       2,
       std::nullopt,
       {{10, 12}, {10.2, 12.2}}},
      {"media end too close to clip", {makeNote(1, 59.8, twenty)}, 2, 60, {{59.8, 61.8}}},
      {"media end clips", {makeNote(1, 50, twenty)}, 20, 55, {{50, 55}}},
      {"non-finite media end ignored", {makeNote(1, 50, twenty)}, 2, kInf, {{50, 52}}},
      {"explicit short end stretched",
       {makeNote(1, 4, "x", 0, MediaNoteTag::general, 4.1)},
       2,
       std::nullopt,
       {{4, 4.5}}},
      {"explicit long end kept", {makeNote(1, 4, "x", 0, MediaNoteTag::general, 100)}, 2, std::nullopt, {{4, 100}}},
      {"NaN default gives 8", {makeNote(1, 0, "x")}, kNaN, std::nullopt, {{0, 8}}},
      {"infinite default gives 8", {makeNote(1, 0, "x")}, kInf, std::nullopt, {{0, 8}}},
      {"negative default uses reading time", {makeNote(1, 0, twenty)}, -4, std::nullopt, {{0, 1.5}}},
      {"tiny reading time stretched", {makeNote(1, 0, "x")}, 0, std::nullopt, {{0, 0.5}}},
      {"clipped by next then stretched",
       {makeNote(1, 10, twenty), makeNote(2, 10.35, "b")},
       2,
       std::nullopt,
       {{10, 10.5}, {10.35, 12.35}}},
  };
  for (const auto& testCase : cases) {
    const auto cues =
        MediaNoteExporter::buildSubtitleCues(testCase.notes, testCase.defaultDuration, testCase.mediaDuration);
    ASSERT_EQ(cues.size(), testCase.times.size()) << testCase.name;
    for (std::size_t i = 0; i < cues.size(); ++i) {
      // Compared with a small tolerance, because sums such as 12 - 0.1 are not exact in binary
      // floating point.
      EXPECT_DOUBLE_EQ(cues[i].startTime, testCase.times[i].first) << testCase.name;
      EXPECT_DOUBLE_EQ(cues[i].endTime, testCase.times[i].second) << testCase.name;
    }
  }
}

TEST(MediaNoteExporterCues, CandidatesTextsAndNumbering) {
  const std::vector<MediaNote> notes{
      makeNote(1, 20, "  second\nline  "),
      makeNote(2, std::nullopt, "general"),
      makeNote(3, 15, " \n\t"),
      makeNote(4, 5, "first"),
  };
  // General and blank notes are removed before numbering, so the indexes run 1, 2 in time order
  // without gaps. Outer whitespace is trimmed, but the inner line break stays, unlike in chapter
  // lines.
  const auto cues = MediaNoteExporter::buildSubtitleCues(notes, 2, std::nullopt);
  ASSERT_EQ(cues.size(), 2U);
  EXPECT_EQ(cues[0].index, 1);
  EXPECT_EQ(cues[0].text, "first");
  EXPECT_EQ(cues[1].index, 2);
  EXPECT_EQ(cues[1].text, "second\nline");
  EXPECT_NE(cues[0].id(), cues[1].id());
  EXPECT_TRUE(MediaNoteExporter::buildSubtitleCues({makeNote(1, std::nullopt, "g")}, 2, std::nullopt).empty());
}

TEST(MediaNoteExporterCues, SubtitleTrack) {
  // A track without cues is not created: the result is absent when the notes are all general or
  // the list is empty.
  EXPECT_FALSE(MediaNoteExporter::toSubtitleTrack({makeNote(1, std::nullopt, "g")}, "Notes", 2, std::nullopt));
  EXPECT_FALSE(MediaNoteExporter::toSubtitleTrack({}, "Notes", 2, std::nullopt));
  const auto track = MediaNoteExporter::toSubtitleTrack({makeNote(1, 3, "Hello"), makeNote(2, std::nullopt, "g")},
                                                        " My notes ", 2, std::nullopt);
  ASSERT_TRUE(track.has_value());
  // The name is passed through with its spaces, unlike the cue texts, which are trimmed.
  EXPECT_EQ(track->name, " My notes ");
  EXPECT_EQ(track->languageCode, "notes");
  EXPECT_EQ(track->format, SubtitleFormat::srt);
  EXPECT_EQ(track->offsetSeconds, 0);
  EXPECT_FALSE(track->sourceURL.has_value());
  ASSERT_EQ(track->cues.size(), 1U);
  EXPECT_EQ(track->cues[0].index, 1);
  EXPECT_EQ(track->cues[0].text, "Hello");
  EXPECT_EQ(track->cues[0].startTime, 3);
  // The default of 2 s applies, since five characters need just 0.375 s of reading time.
  EXPECT_EQ(track->cues[0].endTime, 5);
}

}  // namespace
}  // namespace strevio
