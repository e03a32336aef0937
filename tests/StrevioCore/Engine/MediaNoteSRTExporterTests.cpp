/*
 * Pins how timed notes become SRT text: the exact bytes written, the absent result when no note
 * qualifies, and a round trip in which SubtitleParser reads the text back into the same cues that
 * buildSubtitleCues makes from the same notes and arguments.
 */
#include "StrevioCore/Engine/MediaNoteSRTExporter.h"

#include <gtest/gtest.h>

#include "StrevioCore/Engine/SubtitleParser.h"

namespace strevio {
namespace {

const platform::Date kCreated(1714564800);

MediaNote makeNote(std::optional<double> start, std::string text, std::optional<double> end = std::nullopt) {
  return MediaNote(platform::Uuid(), start, end, std::move(text), MediaNoteTag::general, kCreated, kCreated);
}

TEST(MediaNoteSRTExporter, ExactText) {
  const std::vector<MediaNote> notes{
      makeNote(3723.25, "  Later\nsecond line "),
      makeNote(std::nullopt, "general notes are not cues"),
      makeNote(1.5, "First", 4),
      makeNote(2, "   "),
  };
  // Cues are ordered by start and numbered from 1, so 1.5 comes before 3723.25 despite its later
  // place in the list. 3723.25 s is 1 h 2 min 3.25 s; that note has no end, so it gets its start
  // plus the 2 s passed here.
  EXPECT_EQ(MediaNoteExporter::exportSRT(notes, 2, std::nullopt),
            "1\n"
            "00:00:01,500 --> 00:00:04,000\n"
            "First\n"
            "\n"
            "2\n"
            "01:02:03,250 --> 01:02:05,250\n"
            "Later\n"
            "second line\n");
}

TEST(MediaNoteSRTExporter, NoCueGivesNoText) {
  EXPECT_FALSE(MediaNoteExporter::exportSRT({}, 2, std::nullopt).has_value());
  EXPECT_FALSE(MediaNoteExporter::exportSRT({makeNote(std::nullopt, "g"), makeNote(4, " ")}, 2, 10).has_value());
}

TEST(MediaNoteSRTExporter, ReadsBackAsTheSameCues) {
  const std::vector<MediaNote> notes{makeNote(10, "a"), makeNote(12, "b"), makeNote(59.8, "c")};
  const auto text = MediaNoteExporter::exportSRT(notes, 5, 60);
  ASSERT_TRUE(text.has_value());
  const auto cues = SubtitleParser::parseSRT(*text);
  const auto built = MediaNoteExporter::buildSubtitleCues(notes, 5, 60);
  ASSERT_EQ(cues.size(), built.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(cues[i].index, built[i].index);
    // SRT text holds whole milliseconds, so rounding may move a time by up to half of one.
    EXPECT_NEAR(cues[i].startTime, built[i].startTime, 0.0005);
    EXPECT_NEAR(cues[i].endTime, built[i].endTime, 0.0005);
    EXPECT_EQ(cues[i].text, built[i].text);
  }
}

}  // namespace
}  // namespace strevio
