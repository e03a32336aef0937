/*
 * Exercises subtitle handling from raw bytes to the cue on screen and back to SRT text. Input is
 * decoded, its line ends are folded, and it is split into blocks or lines that the SRT, WebVTT or
 * ASS reader turns into cues. The tests expect cues sorted by start and renumbered from 1, an
 * order the active-cue lookup tests also use for their hand-made cues. File tests add the choice
 * of reader by extension or content, and the refusal of inputs that must not be read.
 */
#include "StrevioCore/Engine/SubtitleParser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "StrevioCore/Engine/SubtitleTextHelpers.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using SubtitleParser::detail::parseArrowTimingLine;
using SubtitleParser::detail::splitASSDialogue;
using SubtitleParser::detail::splitBlocks;

// Holds no index, because expectCues derives it from the position.
struct Expected {
  double start;
  double end;
  std::string text;
};

// Compares cues in order and also requires index i + 1, so each use checks renumbering as well.
// The numbers written in a subtitle file therefore do not appear in the expectations.
void expectCues(const std::vector<SubtitleCue>& cues, const std::vector<Expected>& expected,
                const std::string& context = "") {
  // A wrong count must end this helper before the loop indexes past the shorter list. The
  // assertion returns from the helper alone, so the calling test carries on.
  ASSERT_EQ(cues.size(), expected.size()) << context;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_DOUBLE_EQ(cues[i].startTime, expected[i].start) << context << " cue " << i;
    EXPECT_DOUBLE_EQ(cues[i].endTime, expected[i].end) << context << " cue " << i;
    EXPECT_EQ(cues[i].text, expected[i].text) << context << " cue " << i;
    EXPECT_EQ(cues[i].index, static_cast<int64_t>(i) + 1) << context << " cue " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Timestamps and timing lines

TEST(SubtitleParserTimestamp, AcceptedAndRejectedForms) {
  struct Row {
    const char* text;
    std::optional<double> expected;
  };
  // The text is split at colons, and two or three non-empty pieces must remain; "1.5" has one and
  // "00:00:00:01" has four. Hours have no upper limit, and a comma reads as a decimal point, so
  // "1,5:00:00" is 1.5 * 3600 = 5400. Fraction digits are read up to the first other character,
  // which is why "01.5xyz" gives 1.5 and "01.x" gives 1. Signs, hexadecimal, "inf" and "nan" are
  // refused, although general number parsers may accept them.
  const Row rows[] = {
      {"00:00:01,500", 1.5},
      {"00:00:01.500", 1.5},
      {"00:01.500", 1.5},
      {"0:00:01.50", 1.5},
      {"00:00:01", 1},
      {"00:00:01.5xyz", 1.5},
      {"  01:02:03.004 \n", 3723.004},
      {"0:00:02.5", 2.5},
      {"00:00:01.123456", 1.123456},
      {"00:00:01.", 1},
      {"00:00:01.x", 1},
      {"100:00:00,000", 360000},
      {"00::01", 1},  // empty pieces are dropped: minutes and seconds
      {"1,5:00:00", 5400},
      {"1.5", std::nullopt},
      {"00:00:00:01", std::nullopt},
      {"00:-01:00", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"aa:bb", std::nullopt},
      {"00:.5", std::nullopt},
      {"00: 01", std::nullopt},
      {"inf:00", std::nullopt},
      {"nan:00", std::nullopt},
      {"-1:00:00", std::nullopt},
      {"0x10:00", std::nullopt},
  };
  for (const auto& row : rows) {
    const auto value = SubtitleParser::parseTimestamp(row.text);
    if (row.expected) {
      ASSERT_TRUE(value) << row.text;
      EXPECT_DOUBLE_EQ(*value, *row.expected) << row.text;
    } else {
      // The -1 just fills the failure message when there is no value to print.
      EXPECT_FALSE(value) << row.text << " gave " << value.value_or(-1);
    }
  }
}

TEST(SubtitleParserTimestamp, VeryLongFractionStaysBelowOneSecond) {
  // Read as one whole number, 400 digits exceed the range of a double, and dividing infinity by
  // infinity would give NaN. NaN fails both range checks below.
  const std::string text = "00:00:01." + std::string(400, '9');
  const auto value = SubtitleParser::parseTimestamp(text);
  ASSERT_TRUE(value);
  EXPECT_GE(*value, 1.0);
  // The bound includes 2.0 because 1.999... with this many nines rounds to exactly 2 in a double.
  EXPECT_LE(*value, 2.0);
}

TEST(SubtitleParserTimestamp, ArrowTimingLine) {
  struct Row {
    const char* line;
    std::optional<std::pair<double, double>> expected;
  };
  // An end before the start is raised to the start, so 5 --> 3 becomes 5 to 5 instead of being
  // rejected. Blanks around the arrow are optional, and the end time is the first word after it,
  // which leaves cue settings such as "align:start" out.
  const Row rows[] = {
      {"00:00:01,000 --> 00:00:02,500", std::pair{1.0, 2.5}},
      {"00:00:01.000 --> 00:00:02.500 align:start position:10%", std::pair{1.0, 2.5}},
      {"00:00:05,000 --> 00:00:03,000", std::pair{5.0, 5.0}},
      {"  00:01.000-->00:02.000  ", std::pair{1.0, 2.0}},
      {"00:00:01,000 -> 00:00:02,000", std::nullopt},
      {"garbage --> 00:00:02,000", std::nullopt},
      {"00:00:01,000 --> ", std::nullopt},
      {"00:00:01,000 --> 00:00:02,000 --> 00:00:03,000", std::pair{1.0, 2.0}},  // first word only
  };
  for (const auto& row : rows) {
    const auto timing = parseArrowTimingLine(row.line);
    if (row.expected) {
      ASSERT_TRUE(timing) << row.line;
      EXPECT_DOUBLE_EQ(timing->start, row.expected->first) << row.line;
      EXPECT_DOUBLE_EQ(timing->end, row.expected->second) << row.line;
    } else {
      EXPECT_FALSE(timing) << row.line;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Blocks and normalisation

TEST(SubtitleParserBlocks, BlankAndWhitespaceLinesSeparateBlocks) {
  // A run of blank lines makes one break, so no empty blocks appear, and the final line end is not
  // part of the last block.
  EXPECT_EQ(splitBlocks("a\nb\n\n\n \t \nc\n"), (std::vector<std::string>{"a\nb", "c"}));
  EXPECT_EQ(splitBlocks(""), std::vector<std::string>{});
  EXPECT_EQ(splitBlocks("\n\n  \n"), std::vector<std::string>{});
  // Blanks at the edges of a line that has text are kept; trimming is left to the readers.
  EXPECT_EQ(splitBlocks("  x  \ny"), (std::vector<std::string>{"  x  \ny"}));
  // A no-break space is white space; a line-separator character is not blank.
  EXPECT_EQ(splitBlocks("a\n\u00A0\nb"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(splitBlocks("a\n\u2028\nb"), (std::vector<std::string>{"a\n\u2028\nb"}));
}

TEST(SubtitleParserBlocks, NormalisationRemovesOneMarkAndFoldsLineEnds) {
  // The caller supplies the buffer, and the three calls share it. Each result is compared before
  // the next call can change the buffer.
  std::string storage;
  EXPECT_EQ(SubtitleParser::detail::normalizeLineEnds("\xEF\xBB\xBF"
                                                      "a\r\nb\rc\n",
                                                      storage),
            "a\nb\nc\n");
  // With two marks the second stays, as ordinary text of the first line.
  EXPECT_EQ(SubtitleParser::detail::normalizeLineEnds("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                      "a",
                                                      storage),
            "\xEF\xBB\xBF"
            "a");
  // The lone carriage return is one line end and the CR LF pair is another, so two line feeds come
  // out. Turning each CR into a line feed without pairing would give three.
  EXPECT_EQ(SubtitleParser::detail::normalizeLineEnds("a\r\r\nb", storage), "a\n\nb");
}

// ---------------------------------------------------------------------------------------------
// SRT

TEST(SubtitleParserSRT, ReadsBlocksWithCRLFAndMark) {
  const std::string text =
      "\xEF\xBB\xBF"
      "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\nWorld\r\n\r\n"
      "2\r\n00:00:03,000 --> 00:00:04,500\r\n  Second  \r\n";
  // The break between text lines is kept, while the blanks around "Second" are trimmed.
  expectCues(SubtitleParser::parseSRT(text), {{1, 2, "Hello\nWorld"}, {3, 4.5, "Second"}});
}

TEST(SubtitleParserSRT, DroppingRules) {
  const std::string text =
      "1\nno timing here\n\n"                                             // no arrow: dropped
      "2\nbad --> 00:00:02,000\n00:00:01,000 --> 00:00:02,000\ntext\n\n"  // first arrow line is bad: dropped
      "3\n00:00:05,000 --> 00:00:06,000\n<i></i>\n\n"                     // empty after tags: dropped
      "4\n00:00:07,000 --> 00:00:08,000\n   \t\n"                         // text is only blanks: no text line
      "5\n00:00:09,000 --> 00:00:10,000\nkept\n";
  // The surviving block is numbered 5 in the text, but expectCues requires index 1, so dropped
  // blocks leave no gaps.
  expectCues(SubtitleParser::parseSRT(text), {{9, 10, "kept"}});
}

TEST(SubtitleParserSRT, EndBeforeStartGivesZeroLength) {
  expectCues(SubtitleParser::parseSRT("1\n00:00:05,000 --> 00:00:03,000\nx\n"), {{5, 5, "x"}});
}

TEST(SubtitleParserSRT, StripsStylingTagsButKeepsOtherMarkup) {
  const std::string text =
      "1\n00:00:01,000 --> 00:00:02,000\n"
      "<i>Italic</i> <B>bold</B> <font color=\"#ff0000\">red</font>\n"
      "<u>u</u><s>s</s><span class=x>sp</span><ruby>r<rt>t</rt></ruby> {\\an8}<c>kept</c>\n";
  // The tag-free remains of the third line join up as u, s, sp, r and t, giving "ussprt". ASS
  // override braces and the WebVTT c tag are not SRT styling and stay in the text.
  expectCues(SubtitleParser::parseSRT(text), {{1, 2, "Italic bold red\nussprt {\\an8}<c>kept</c>"}});
}

TEST(SubtitleParserSRT, TagNamesFollowThePatternsPrefixRule) {
  // Any tag whose name starts with one of the letters i, b, u or s goes, like the pattern says.
  expectCues(SubtitleParser::parseSRT("1\n00:00:01,000 --> 00:00:02,000\n<script>a</script> <x>b</x> <i\n"),
             {{1, 2, "a <x>b</x> <i"}});
  // Non-ASCII text around tags, and a tag name that only matches through case folding.
  expectCues(SubtitleParser::parseSRT("1\n00:00:01,000 --> 00:00:02,000\n<i>Çok güzel</i> <ſpan>ş</ſpan>\n"),
             {{1, 2, "Çok güzel ş"}});
}

TEST(SubtitleParserSRT, IndexFromNumberLineOrRunningCount) {
  // The third block has no number line: it gets 3 before normalisation, which places it after the
  // block numbered 2 at the same start.
  const std::string text =
      "7\n00:00:01,000 --> 00:00:02,000\nseven\n\n"
      "2\n00:00:01,000 --> 00:00:02,000\ntwo\n\n"
      "00:00:01,000 --> 00:00:02,000\nrunning three\n\n"
      "x\n00:00:00,500 --> 00:00:02,000\nnot a number\n";
  // Start 0.5 puts the block headed "x" first whatever number it gets. The three cues at 1 follow
  // in the order 2, 3, 7, and then the positions become the new indexes 1 to 4.
  expectCues(SubtitleParser::parseSRT(text),
             {{0.5, 2, "not a number"}, {1, 2, "two"}, {1, 2, "running three"}, {1, 2, "seven"}});
}

TEST(SubtitleParserSRT, SameStartOrderedByFileNumber) {
  const std::string text =
      "7\n00:00:01,000 --> 00:00:02,000\nseven\n\n"
      "2\n00:00:01,000 --> 00:00:03,000\ntwo\n";
  // "two" comes first although it stands later in the text and ends later, so neither file order
  // nor the end time breaks the tie.
  expectCues(SubtitleParser::parseSRT(text), {{1, 3, "two"}, {1, 2, "seven"}});
}

TEST(SubtitleParserSRT, BrokenFilesStillGiveTheReadableCues) {
  const std::string text =
      "1\n00:00:01,000 --> 00:00:02,000\nfirst\n"
      "2\n00:00:03,000 --> 00:00:04,000\nglued to the first block\n\n\n\n"
      "3\n00:00:05,000 --> 00:00:06,000\n\n"
      "orphan text\n\n"
      "4\n00:00:07,000 --> 00:00:08,000\nlast";
  // Without a blank line between them, blocks 1 and 2 are one block, and the second number and
  // timing line become text. Block 3 is cut off from its words by a blank line: it has no text,
  // the orphan has no timing, and both are dropped. The last block needs no final line end.
  expectCues(SubtitleParser::parseSRT(text),
             {{1, 2, "first\n2\n00:00:03,000 --> 00:00:04,000\nglued to the first block"}, {7, 8, "last"}});
}

TEST(SubtitleParserSRT, LoneCarriageReturnsEndLines) {
  const std::string text = "1\r00:00:01,000 --> 00:00:02,000\rHello\rWorld\r\r2\r00:00:03,000 --> 00:00:04,000\rx\r";
  expectCues(SubtitleParser::parseSRT(text), {{1, 2, "Hello\nWorld"}, {3, 4, "x"}});
  // After "y", CR LF ends the line and the lone CR makes a blank one, so NOTE starts a block of
  // its own and is skipped.
  expectCues(SubtitleParser::parseWebVTT("WEBVTT\r\r00:01.000 --> 00:02.000\ry\r\n\rNOTE\r"), {{1, 2, "y"}});
}

// The reading work grows with the size of the text whatever ends its lines: eight times the text
// takes far less than the 64 times a reader that rescans the rest of the text at every line takes.
TEST(SubtitleParserSRT, ReadingScalesLinearlyWithCarriageReturnLineEnds) {
  // Builds whole cue blocks until the size is reached, with carriage returns as the only line
  // ends. A block takes 53 bytes plus the digits of its number.
  auto makeFile = [](std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
      text += std::to_string(i + 1) + "\r00:00:01,000 --> 00:00:02,000\rsome words on a line\r\r";
    }
    return text;
  };
  // Keeps the fastest of three runs, so a pause of the machine during one run does not spoil the
  // measurement. The cue count goes out through the reference so that the caller can check the
  // text was really parsed.
  auto bestSeconds = [](const std::string& text, std::size_t& cueCount) {
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      cueCount = SubtitleParser::parseSRT(text).size();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  };
  // At 54 to 57 bytes a block, this makes about 9,200 cues; the large text makes about 72,500.
  const std::string small = makeFile(512 * 1024);
  const std::string large = makeFile(4 * 1024 * 1024);
  std::size_t smallCues = 0;
  std::size_t largeCues = 0;
  const double smallSeconds = bestSeconds(small, smallCues);
  const double largeSeconds = bestSeconds(large, largeCues);
  EXPECT_GT(smallCues, 5000u);
  // The ratio is slightly below eight because later cue numbers have more digits, hence the factor
  // 7.
  EXPECT_GT(largeCues, 7 * smallCues);
  // Linear work predicts a factor of 8 and quadratic work 64, so 24 leaves threefold room for
  // noise and still tells them apart. The added 0.05 s covers machines where the small run is too
  // short to time well.
  EXPECT_LT(largeSeconds, 24 * smallSeconds + 0.05) << "small " << smallSeconds << " s, large " << largeSeconds << " s";
}

TEST(SubtitleParserSRT, EmptyAndForeignTextGiveNoCues) {
  EXPECT_TRUE(SubtitleParser::parseSRT("").empty());
  EXPECT_TRUE(SubtitleParser::parseSRT("just some words\nand more\n").empty());
  // The explicit length is needed because the text starts with zero bytes; built from the literal
  // alone, the string would be empty.
  EXPECT_TRUE(SubtitleParser::parseSRT(std::string("\0\0\xFF\xFE", 4)).empty());
}

TEST(SubtitleParserSRT, EveryCueGetsAFreshIdentity) {
  const auto cues =
      SubtitleParser::parseSRT("1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n");
  ASSERT_EQ(cues.size(), 2u);
  // The identity must come from somewhere other than the text, since nothing in the input supplies
  // one.
  EXPECT_NE(cues[0].id(), cues[1].id());
}

// ---------------------------------------------------------------------------------------------
// WebVTT

TEST(SubtitleParserWebVTT, SkipsHeaderNoteStyleAndRegionBlocks) {
  const std::string text =
      "WEBVTT - a title\n"
      "00:00:00.000 --> 00:00:01.000\nglued to the header\n\n"
      "note this is a comment\n00:00:01.000 --> 00:00:02.000\nin a note\n\n"
      "STYLE\n::cue { color: red }\n\n"
      "REGION\nid:fred width:40%\n\n"
      "  Note indented\n\n"
      "cue-1\n00:00:02.000 --> 00:00:03.000 align:start line:0\n<v Roger>Hello</v> <c.loud>world</c>\n\n"
      "00:04.000 --> 00:05.000\nshort <00:00:04.500>form\n";
  // The header block is skipped whole, with the timing line glued to it, and keywords match in any
  // letter case and after leading blanks. Identifier lines and cue settings leave no trace. Unlike
  // the SRT reader, this one strips the v and c tags and the inline time tag as well.
  expectCues(SubtitleParser::parseWebVTT(text), {{2, 3, "Hello world"}, {4, 5, "short form"}});
}

TEST(SubtitleParserWebVTT, DecodesTheFourEntitiesInOrder) {
  const std::string text =
      "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n"
      "a &amp;lt; b &lt;i&gt; c&nbsp;d &quot;e&quot; &amp;amp;\n";
  // The ampersand is decoded first, so "&amp;lt;" becomes "&lt;" and then "<". Each entity gets
  // one pass, which leaves "&amp;amp;" as "&amp;". Tags are stripped before decoding, otherwise
  // the "<i>" made from "&lt;i&gt;" would vanish. "&quot;" is not among the four and stays as
  // written.
  expectCues(SubtitleParser::parseWebVTT(text), {{1, 2, "a < b <i> c d &quot;e&quot; &amp;"}});
}

TEST(SubtitleParserWebVTT, DroppingRulesAndRunningIndex) {
  const std::string text =
      "WEBVTT\n\n"
      "id\nnot a timing\n\n"
      "00:00:01.000 --> 00:00:02.000\n<b></b>\n\n"
      "00:00:05.000 --> 00:00:06.000\nlater\n\n"
      "00:00:03.000 --> 00:00:04.000\nearlier\n\n"
      "00:00:07.000 --> 00:00:08.000\n<>\n";
  // A cue that is empty once its tags are gone is dropped, but "<>" has nothing between the
  // brackets, so it is not a tag and survives as text. "earlier" moves ahead of "later" by its
  // start.
  expectCues(SubtitleParser::parseWebVTT(text), {{3, 4, "earlier"}, {5, 6, "later"}, {7, 8, "<>"}});
}

TEST(SubtitleParserWebVTT, KeywordCheckUpperCasesTheBlock) {
  // "ß" upper-cases to "SS", so this block does not begin with a keyword; "ﬆ" gives "ST", so "ﬆyle" does.
  const std::string text =
      "WEBVTT\n\n"
      "\uFB06yle\n00:00:01.000 --> 00:00:02.000\nstyle block\n\n"
      "\u00DF\n00:00:03.000 --> 00:00:04.000\nkept\n";
  expectCues(SubtitleParser::parseWebVTT(text), {{3, 4, "kept"}});
}

// ---------------------------------------------------------------------------------------------
// ASS / SSA

TEST(SubtitleParserASS, FormatLineSetsColumnsAndTextKeepsCommas) {
  const std::string text =
      "[Script Info]\nTitle: x\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.50,Default,Hello, world, again\n";
  // Text is the fifth column here, so splitting stops after four commas and the rest of the line
  // is one field.
  expectCues(SubtitleParser::parseASS(text), {{1, 2.5, "Hello, world, again"}});
}

TEST(SubtitleParserASS, DefaultColumnsWithoutFormatLine) {
  const std::string text =
      "[Events]\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Ten fields, with a comma\n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,too few\n";
  // The columns used without a Format line need ten fields, with the text last. The second line
  // has nine, so it has no text field and is dropped.
  expectCues(SubtitleParser::parseASS(text), {{1, 2, "Ten fields, with a comma"}});
}

TEST(SubtitleParserASS, OverrideBlocksAndLineBreaks) {
  const std::string text =
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\i1}First{\\i0}\\NSecond\\nthird\\hfourth\n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\pos(10,10)}\n";
  // In the text itself these are single backslashes. Both \N and \n break the line, \h gives a
  // space, and brace blocks vanish. The second line holds nothing but a brace block, so it ends up
  // empty and is dropped.
  expectCues(SubtitleParser::parseASS(text), {{1, 2, "First\nSecond\nthird fourth"}});
}

TEST(SubtitleParserASS, SectionsCommentsAndDroppingRules) {
  const std::string text =
      "; a comment\n"
      "[V4+ Styles]\n"
      "Format: Name, Text, Start, End\n"  // outside the events section: ignored
      "Style: Default,Arial,20\n"
      "[events]\n"
      "Comment: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,commented out\n"
      "Dialogue: 0,bad,0:00:02.00,Default,,0,0,0,,bad start\n"
      "Dialogue: 0,0:00:05.00,0:00:04.00,Default,,0,0,0,,end before start\n"
      "  dialogue:0,0:00:01.00,0:00:02.00,Default,,0,0,0,,  spaced  \n"
      "[Fonts]\n"
      "Dialogue: 0,0:00:07.00,0:00:08.00,Default,,0,0,0,,in another section\n";
  // Section and line keywords match in any letter case, and the blank after the colon is optional.
  // Had the Format line of the styles section counted, End would be the fourth column, which holds
  // "Default" here, and no line would parse. The heading [Fonts] does not stop the Dialogue line
  // below it from being read.
  expectCues(SubtitleParser::parseASS(text),
             {{1, 2, "spaced"}, {5, 5, "end before start"}, {7, 8, "in another section"}});
}

TEST(SubtitleParserASS, FormatLineWithoutKnownNamesKeepsColumns) {
  const std::string text =
      "[Events]\nFormat: Layer, Start, End, Style, Text\nFormat: Foo, Bar\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,text\n";
  // The second Format line names no known column, so the first one stays in force. Falling back to
  // the ten default columns would drop this line, which has five fields.
  expectCues(SubtitleParser::parseASS(text), {{1, 2, "text"}});
}

TEST(SubtitleParserASS, SplitDialogue) {
  // The second argument is the number of commas to split at, which is also the zero-based position
  // of the text column. Two splits give three fields; the earlier ones are trimmed and the last
  // keeps its commas and inner blanks.
  EXPECT_EQ(splitASSDialogue(" a , b ,c, d ,e", 2), (std::vector<std::string>{"a", "b", "c, d ,e"}));
  // Asking for more splits than there are commas returns fewer fields, so callers must check the
  // count before indexing.
  EXPECT_EQ(splitASSDialogue("a,b", 9), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(splitASSDialogue("a,b", 0), (std::vector<std::string>{"a,b"}));
  // Empty input still gives one field, and trailing commas, as in the next case, give empty ones.
  EXPECT_EQ(splitASSDialogue("", 3), (std::vector<std::string>{""}));
  EXPECT_EQ(splitASSDialogue("a,,", 2), (std::vector<std::string>{"a", "", ""}));
  // A comma that carries a combining mark is part of its field.
  EXPECT_EQ(splitASSDialogue("a,\u0301b,c", 9), (std::vector<std::string>{"a,\u0301b", "c"}));
  EXPECT_EQ(splitASSDialogue("a,\u0301", 9), (std::vector<std::string>{"a,\u0301"}));
}

TEST(SubtitleParserASS, CommaWithCombiningMarkSeparatesNothing) {
  const std::string text =
      "[Events]\nFormat: Layer, Start, End, Style, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Sty,\u0301le,Hello, there\n";
  // Splitting at the marked comma would push "le" into the text column. Kept together, "Sty" and
  // "le" form one style field and the text starts at "Hello".
  expectCues(SubtitleParser::parseASS(text), {{1, 2, "Hello, there"}});
}

// ---------------------------------------------------------------------------------------------
// Detection, language, decoding

TEST(SubtitleParserDetect, FormatFromContent) {
  struct Row {
    std::string text;
    SubtitleFormat expected;
  };
  // The search covers the first 512 characters: 506 + 6 just fits and 507 + 6 does not. "WEBVTT"
  // matches anywhere in that window and in any letter case, even inside a cue. "Dialogue:" counts
  // at the start of a line, as after the CR LF here. Five hundred accented letters take 1,500
  // bytes but count as 500 characters, so that row still finds the word, while 510 + 6 goes past
  // the window.
  const std::vector<Row> rows = {
      {"WEBVTT\n\n00:01.000 --> 00:02.000\nx\n", SubtitleFormat::vtt},
      {"\xEF\xBB\xBFwebvtt\n", SubtitleFormat::vtt},
      {"1\n00:00:01,000 --> 00:00:02,000\nWebVtt mentioned\n", SubtitleFormat::vtt},
      {"[Script Info]\nTitle: t\n", SubtitleFormat::ass},
      {"[EVENTS]\n", SubtitleFormat::ass},
      {"Dialogue: 0,0:00:01.00,0:00:02.00,,,,,,,x\n", SubtitleFormat::ass},
      {"1\n00:00:01,000 --> 00:00:02,000\nx\r\nDialogue: y\n", SubtitleFormat::ass},
      {"1\n00:00:01,000 --> 00:00:02,000\nx dialogue: y\n", SubtitleFormat::srt},
      {"1\n00:00:01,000 --> 00:00:02,000\nx\n", SubtitleFormat::srt},
      {"", SubtitleFormat::srt},
      {std::string(600, 'x') + "WEBVTT", SubtitleFormat::srt},
      {std::string(600, 'x') + "[Events]", SubtitleFormat::srt},
      {std::string(506, 'x') + "WEBVTT", SubtitleFormat::vtt},
      {std::string(507, 'x') + "WEBVTT", SubtitleFormat::srt},
      // CR LF pairs fold before counting; "é" written as e and a combining mark is one character.
      {std::string(300, '\r') + std::string(1, '\n') + std::string(200, 'x') + "WEBVTT", SubtitleFormat::vtt},
      {[] {
         std::string s;
         for (int i = 0; i < 500; ++i) s += "e\u0301";
         return s + "WEBVTT";
       }(),
       SubtitleFormat::vtt},
      {[] {
         std::string s;
         for (int i = 0; i < 510; ++i) s += "e\u0301";
         return s + "WEBVTT";
       }(),
       SubtitleFormat::srt},
  };
  for (const auto& row : rows) {
    // The message shows just the first 60 bytes, because some rows are long.
    EXPECT_EQ(SubtitleParser::detectFormat(row.text), row.expected) << row.text.substr(0, 60);
  }
}

TEST(SubtitleParserDetect, LanguageFromFileName) {
  struct Row {
    const char* path;
    const char* expected;
  };
  // The code is the piece just before the extension, lower-cased. Accepted pieces have two or
  // three letters, while "forced" has too many, and a digit or hyphen rules a piece out. Something
  // must stand before the code, so ".en.srt" gives "und", and in "movie.en" the "en" is itself the
  // extension. Combining marks do not add to the count: "e" with two marks is one letter and too
  // short.
  const Row rows[] = {
      {"/m/movie.en.srt", "en"},
      {"/m/movie.srt", "und"},
      {"/m/movie.forced.srt", "und"},
      {"/m/movie.e1.srt", "und"},
      {"/m/movie.TUR.srt", "tur"},
      {"/m/movie..tr.srt", "tr"},
      {"/m/film.Türk.tr.vtt", "tr"},
      {"/m/film.çı.srt", "çı"},
      {"/m/.en.srt", "und"},
      {"/m/a.b.c.de.ass", "de"},
      {"/m/movie.en", "und"},
      {"/m/movie.pt-BR.srt", "und"},
      // Letters written with combining marks (decomposed names) are letters; a mark with no letter is not.
      {"/m/movie.tu\u0308r.srt", "tu\u0308r"},
      {"/m/movie.TU\u0308R.srt", "tu\u0308r"},
      {"/m/movie.e\u0301n.srt", "e\u0301n"},
      {"/m/movie.\u0301en.srt", "und"},
      {"/m/movie.e\u0301\u0301.srt", "und"},
      {"/m/movie.1\u0301n.srt", "und"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SubtitleParser::inferLanguageCode(platform::Url::fileURL(row.path)), row.expected) << row.path;
  }
}

// Writes each unit byte by byte, so the result does not depend on the byte order of the machine
// running the test.
std::string utf16(std::u16string_view text, bool littleEndian, bool mark) {
  std::string out;
  auto put = [&](char16_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    if (littleEndian) {
      out.push_back(low);
      out.push_back(high);
    } else {
      out.push_back(high);
      out.push_back(low);
    }
  };
  // The mark goes through the same writer as the text, so it comes out as FF FE or FE FF to match
  // the chosen order.
  if (mark) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return out;
}

TEST(SubtitleParserDecode, Cascade) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // The unmarked UTF-16 rows are valid UTF-8 too, as ASCII letters between zero bytes, so UTF-8
  // validity alone cannot settle the choice. A UTF-8 mark stays in the decoded text and is removed
  // later by line-end folding, whereas a UTF-16 mark is consumed here.
  const std::vector<Row> rows = {
      {"utf-8", "Ça va \xE2\x99\xAA", "Ça va \xE2\x99\xAA"},
      {"utf-8 with mark", "\xEF\xBB\xBFhi", "\xEF\xBB\xBFhi"},
      {"utf-16le with mark", utf16(u"Günaydın", true, true), "Günaydın"},
      {"utf-16be with mark", utf16(u"Günaydın", false, true), "Günaydın"},
      {"utf-16le without mark", utf16(u"Hello there", true, false), "Hello there"},
      {"utf-16be without mark", utf16(u"Hello there", false, false), "Hello there"},
      // Windows-1254: ş, ğ, İ, ı. Even length and no zero bytes: not UTF-16.
      {"windows-1254", "\xFE\xF0\xDD\xFD", "şğİı"},
      {"windows-1254 odd", "G\xFCnayd\xFDn", "Günaydın"},
      // 0x90 is undefined in Windows-1254, so Latin-1 reads it.
      {"latin-1", "caf\xE9\x90", "café\u0090"},
      {"empty", "", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SubtitleParser::decodeSubtitleString(row.bytes), row.expected) << row.name;
  }
}

TEST(SubtitleParserDecode, EvenLengthTurkishFileIsNotMistakenForUTF16) {
  // Every line here has an even number of bytes; as UTF-16 it would decode to CJK-looking text.
  const std::string bytes =
      "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xC7ok g\xFCzel\r\n\r\n"
      "2\r\n00:00:03,000 --> 00:00:04,000\r\nI\xF0\xFDk!\r\n";
  // Guards the sample itself: an odd length would rule out UTF-16 at once, and the test would no
  // longer prove anything.
  ASSERT_EQ(bytes.size() % 2, 0u);
  const std::string text = SubtitleParser::decodeSubtitleString(bytes);
  expectCues(SubtitleParser::parseSRT(text), {{1, 2, "Çok güzel"}, {3, 4, "Iğık!"}});
}

// ---------------------------------------------------------------------------------------------
// Files

TEST(SubtitleParserFile, ExtensionWinsOverContent) {
  test::TemporaryDirectory dir;
  const std::string vttText = "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\nhello\n";
  // The content alone would be detected as WebVTT, so the SRT format below can come only from the
  // extension.
  const auto asSRT = SubtitleParser::parseFile(platform::Url::fileURL(dir.write("talk.en.srt", vttText)));
  EXPECT_EQ(asSRT.format, SubtitleFormat::srt);
  // Read as SRT, the header block has no timing line and is dropped.
  expectCues(asSRT.cues, {{1, 2, "hello"}});
  // The name loses the last extension and nothing more, so the language piece stays in it.
  EXPECT_EQ(asSRT.name, "talk.en");
  EXPECT_EQ(asSRT.languageCode, "en");
  EXPECT_EQ(asSRT.offsetSeconds, 0);
  ASSERT_TRUE(asSRT.sourceURL);
  EXPECT_EQ(asSRT.sourceURL->path(), dir.file("talk.en.srt"));

  // The extension txt names no subtitle format, so the same content now decides.
  const auto asText = SubtitleParser::parseFile(platform::Url::fileURL(dir.write("talk.txt", vttText)));
  EXPECT_EQ(asText.format, SubtitleFormat::vtt);
  EXPECT_EQ(asText.languageCode, "und");
  EXPECT_EQ(asText.name, "talk");
}

TEST(SubtitleParserFile, ContentDetectionPicksTheReader) {
  test::TemporaryDirectory dir;
  const auto ass = SubtitleParser::parseFile(
      platform::Url::fileURL(dir.write("x.sub", "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,hi\n")));
  EXPECT_EQ(ass.format, SubtitleFormat::ass);
  expectCues(ass.cues, {{1, 2, "hi"}});
}

TEST(SubtitleParserFile, UTF16FileWithMark) {
  test::TemporaryDirectory dir;
  // The decoder must run before the SRT reader: in these bytes a zero follows each ASCII
  // character, so the digits and the arrow are not contiguous.
  const auto path = dir.write("u.srt", utf16(u"1\r\n00:00:01,000 --> 00:00:02,000\r\nĞüzel\r\n", true, true));
  expectCues(SubtitleParser::parseFile(platform::Url::fileURL(path)).cues, {{1, 2, "Ğüzel"}});
}

TEST(SubtitleParserFile, CuesOutliveTheFileTheyWereReadFrom) {
  // Many pages of UTF-8 are read where they lie; the cues keep their own text after the file is let go.
  test::TemporaryDirectory dir;
  // The text comes to about 145,000 bytes, and the two-byte letter in each line keeps it from
  // being plain ASCII.
  std::string text;
  for (int i = 1; i <= 3000; ++i) {
    text += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nLine " + std::to_string(i) + " \xC3\xBC\n\n";
  }
  const auto track = SubtitleParser::parseFile(platform::Url::fileURL(dir.write("many.srt", text)));
  ASSERT_EQ(track.cues.size(), 3000u);
  EXPECT_EQ(track.cues.front().text, "Line 1 \xC3\xBC");
  EXPECT_EQ(track.cues.back().text, "Line 3000 \xC3\xBC");
}

TEST(SubtitleParserFile, EmptyFileGivesNoCuesAndMissingFileThrows) {
  test::TemporaryDirectory dir;
  // An empty file is a valid track without cues, unlike a missing one, which throws.
  EXPECT_TRUE(SubtitleParser::parseFile(platform::Url::fileURL(dir.write("e.srt", ""))).cues.empty());
  try {
    SubtitleParser::parseFile(platform::Url::fileURL(dir.file("missing.srt")));
    FAIL() << "no error";
  } catch (const platform::FileError& error) {
    // The message must name the file, so that the user can tell which one failed.
    EXPECT_NE(std::string(error.what()).find("missing.srt"), std::string::npos) << error.what();
  }
}

TEST(SubtitleParserFile, FilesAboveTheSizeLimitAreRefusedBeforeReading) {
  test::TemporaryDirectory dir;
  struct Row {
    const char* name;
    off_t size;
    const char* shownSize;
  };
  // Sparse files: were the 4 GiB one read, the test would need gigabytes of memory.
  const Row rows[] = {
      {"just over.srt", (off_t{256} << 20) + 1, "256.0 MiB (268435457 bytes)"},
      {"huge.en.vtt", off_t{4} << 30, "4096.0 MiB (4294967296 bytes)"},
  };
  for (const auto& row : rows) {
    const std::string path = dir.write(row.name, "");
    // Growing an empty file this way sets its size without writing any data.
    ASSERT_EQ(::truncate(path.c_str(), row.size), 0) << row.name;
    try {
      SubtitleParser::parseFile(platform::Url::fileURL(path));
      // Records the failure without leaving the test, so the remaining row still runs.
      ADD_FAILURE() << row.name << ": no error";
    } catch (const platform::FileError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(std::string("'") + row.name + "'"), std::string::npos) << message;
      EXPECT_NE(message.find(row.shownSize), std::string::npos) << message;
      EXPECT_NE(message.find("256 MiB"), std::string::npos) << message;
      // The error number lets callers recognise an oversized file without reading the message.
      EXPECT_EQ(error.errorNumber(), EFBIG);
    }
  }
}

TEST(SubtitleParserFile, FoldersAndPipesAreNotRead) {
  test::TemporaryDirectory dir;
  const std::string pipe = dir.file("pipe.srt");
  // Both names end in .srt, so the extension cannot be what turns them away; the kind of file has
  // to be checked.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = dir.file("folder.srt");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  struct Row {
    std::string path;
    const char* cause;
  };
  // The pipe has no writer: reading it would wait for ever.
  const Row rows[] = {{pipe, "Not a regular file"}, {folder, "Is a directory"}};
  for (const auto& row : rows) {
    try {
      SubtitleParser::parseFile(platform::Url::fileURL(row.path));
      ADD_FAILURE() << row.path << ": no error";
    } catch (const platform::FileError& error) {
      EXPECT_NE(std::string(error.what()).find(row.cause), std::string::npos) << error.what();
      // The shared wording comes with a cause of its own for each kind of file.
      EXPECT_NE(std::string(error.what()).find("couldn't be read"), std::string::npos) << error.what();
    }
  }
}

TEST(SubtitleParserParse, UsesTheGivenFormatAndNames) {
  const auto track =
      SubtitleParser::parse("1\n00:00:01,000 --> 00:00:02,000\nx\n", SubtitleFormat::generated, "Generated", "tr");
  // Text in the generated format goes through the SRT reader, and the track still reports the
  // format it was given. Name and language are taken as passed, with nothing inferred from the
  // text.
  EXPECT_EQ(track.format, SubtitleFormat::generated);
  EXPECT_EQ(track.name, "Generated");
  EXPECT_EQ(track.languageCode, "tr");
  // A source URL is present only if the caller passes one, as the second call does.
  EXPECT_FALSE(track.sourceURL);
  expectCues(track.cues, {{1, 2, "x"}});
  const auto vtt = SubtitleParser::parse("WEBVTT\n\n00:01.000 --> 00:02.000\ny\n", SubtitleFormat::vtt, "n", "und",
                                         platform::Url::fileURL("/a.vtt"));
  expectCues(vtt.cues, {{1, 2, "y"}});
  EXPECT_TRUE(vtt.sourceURL);
}

// ---------------------------------------------------------------------------------------------
// Active cue

std::vector<SubtitleCue> cuesFrom(const std::vector<std::pair<double, double>>& times) {
  // Keeps the given order and does not sort, so times must be listed by start, as the parsers
  // deliver them. Texts count from 1, which lets a test name the cue it expects.
  std::vector<SubtitleCue> cues;
  for (std::size_t i = 0; i < times.size(); ++i) {
    cues.emplace_back(platform::Uuid(), static_cast<int64_t>(i) + 1, times[i].first, times[i].second,
                      "cue " + std::to_string(i + 1));
  }
  return cues;
}

// Turns a missing cue into the word "none", so hits and misses can share one table column.
std::string activeText(double time, const std::vector<SubtitleCue>& cues, double offset = 0) {
  const auto cue = SubtitleParser::activeCue(time, cues, offset);
  return cue ? cue->text : "none";
}

TEST(SubtitleParserActiveCue, OverlapsBoundariesAndGaps) {
  const auto cues = cuesFrom({{0, 10}, {2, 3}, {12, 14}, {14, 16}});
  struct Row {
    double time;
    const char* expected;
  };
  // Both ends of a cue are inclusive, so 3 is still cue 2 and 16 is still cue 4. Where cues
  // overlap, the one that started last wins: 2.5 gives cue 2, and 14 gives cue 4 although cue 3
  // ends there. Once cue 2 is over, the search falls back to the longer cue 1, as at 5. Times that
  // are not finite match nothing.
  const Row rows[] = {
      {0, "cue 1"},
      {2.5, "cue 2"},
      {2, "cue 2"},
      {3, "cue 2"},
      {5, "cue 1"},
      {10, "cue 1"},
      {11, "none"},
      {14, "cue 4"},
      {16, "cue 4"},
      {16.01, "none"},
      {-1, "none"},
      {std::numeric_limits<double>::quiet_NaN(), "none"},
      {std::numeric_limits<double>::infinity(), "none"},
  };
  for (const auto& row : rows) EXPECT_EQ(activeText(row.time, cues), row.expected) << row.time;
  EXPECT_EQ(activeText(1, {}), "none");
}

TEST(SubtitleParserActiveCue, LookBackWindowIsEightCues) {
  // A long cue followed by short ones that end before t: found while it is at most 8 cues back.
  for (int shortCues = 1; shortCues <= 10; ++shortCues) {
    // The long cue has position 0, and by 50 s the short ones are over, the last of ten ending at
    // 10.5. With eight short cues the last one started is at position 8, which is exactly eight
    // steps away; with nine the long cue is out of reach although it is still running. The limit
    // bounds the work of a lookup.
    std::vector<std::pair<double, double>> times{{0, 100}};
    for (int i = 0; i < shortCues; ++i) times.emplace_back(1 + i, 1.5 + i);
    const auto cues = cuesFrom(times);
    EXPECT_EQ(activeText(50, cues), shortCues <= 8 ? "cue 1" : "none") << shortCues << " short cues";
  }
}

TEST(SubtitleParserActiveCue, OffsetShiftsTheTrack) {
  const auto cues = cuesFrom({{3, 4}});
  // The offset is subtracted from the player time: 5.5 - 2 = 3.5 lies in 3 to 4, while 1 - 2 = -1
  // does not. A negative offset shows cues earlier, as 0.5 + 3 = 3.5, and an offset that is not a
  // number counts as zero.
  EXPECT_EQ(activeText(5.5, cues, 2), "cue 1");
  EXPECT_EQ(activeText(1, cues, 2), "none");
  EXPECT_EQ(activeText(3.5, cues, std::numeric_limits<double>::quiet_NaN()), "cue 1");
  EXPECT_EQ(activeText(0.5, cues, -3), "cue 1");

  SubtitleTrack track(platform::Uuid(), "t", "und", SubtitleFormat::srt, cues, 2);
  // This overload takes the offset stored in the track, here 2, so the caller must not apply it
  // again.
  ASSERT_TRUE(SubtitleParser::activeCue(5.5, track));
  EXPECT_FALSE(SubtitleParser::activeCue(1, track));
}

TEST(SubtitleParserActiveCue, DualCues) {
  SubtitleTrack primary(platform::Uuid(), "p", "en", SubtitleFormat::srt, cuesFrom({{0, 5}}));
  SubtitleTrack secondary(platform::Uuid(), "s", "tr", SubtitleFormat::srt, cuesFrom({{4, 6}}), 1);
  // Each track is looked up with its own offset: the primary ended at 5, while the secondary is
  // read at 5.5 - 1 = 4.5, inside 4 to 6. A null track gives an empty result on its side.
  auto [first, second] = SubtitleParser::dualActiveCues(5.5, &primary, &secondary);
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  auto [onlyFirst, none] = SubtitleParser::dualActiveCues(1, &primary, nullptr);
  EXPECT_TRUE(onlyFirst);
  EXPECT_FALSE(none);
}

TEST(SubtitleParserActiveCue, LongTrackStaysCorrect) {
  std::vector<std::pair<double, double>> times;
  for (int i = 0; i < 100000; ++i) times.emplace_back(i * 2.0, i * 2.0 + 1.5);
  const auto cues = cuesFrom(times);
  // The cue at position 77777 starts at 155554 s and lasts 1.5 s. One second in, it is active
  // under the number 77778; at 1.75 s the time falls into the gap before the next one.
  EXPECT_EQ(activeText(2 * 77777 + 1, cues), "cue 77778");
  EXPECT_EQ(activeText(2 * 77777 + 1.75, cues), "none");
  EXPECT_EQ(activeText(1e9, cues), "none");
}

// ---------------------------------------------------------------------------------------------
// SRT writer

TEST(SubtitleParserExportSRT, TimestampFormat) {
  struct Row {
    double seconds;
    const char* expected;
  };
  // Time is rounded to whole milliseconds before it is divided up, so 59.9996 carries into the
  // minute instead of showing 60 seconds. Halves go up, as in 0.0005. Negative and non-finite
  // values become zero. The largest output stands for 9223372036854775807 ms, the top of a signed
  // 64-bit integer.
  const Row rows[] = {
      {0, "00:00:00,000"},
      {59.9996, "00:01:00,000"},
      {-5, "00:00:00,000"},
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00,000"},
      {std::numeric_limits<double>::infinity(), "00:00:00,000"},
      {3723.45, "01:02:03,450"},
      {360000, "100:00:00,000"},
      {0.0005, "00:00:00,001"},
      {86400, "24:00:00,000"},
      {1.2345, "00:00:01,235"},
      {1e300, "2562047788015:12:55,807"},  // beyond the millisecond range: clamped, not crashed
  };
  for (const auto& row : rows) EXPECT_EQ(SubtitleParser::formatSRTTimestamp(row.seconds), row.expected) << row.seconds;
}

TEST(SubtitleParserExportSRT, SortsNumbersAndCleans) {
  std::vector<SubtitleCue> cues;
  cues.emplace_back(platform::Uuid(), 9, 5, 6, "  later\r\nline two  \r\n");
  cues.emplace_back(platform::Uuid(), 5, 1, 2, "first");
  cues.emplace_back(platform::Uuid(), 3, 7, 8, "");
  cues[2].endTime = 6;  // end before start written as the start
  // Cues are written by start time and numbered from 1, ignoring the stored 9, 5 and 3. Line ends
  // are folded and the outer blanks trimmed, because a stray blank line would end the block when
  // read back. Blank lines stand between blocks, so the last one closes with a single line end
  // after its text, which is empty here.
  EXPECT_EQ(SubtitleParser::exportSRT(cues),
            "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n"
            "2\n00:00:05,000 --> 00:00:06,000\nlater\nline two\n\n"
            "3\n00:00:07,000 --> 00:00:07,000\n\n");
  EXPECT_EQ(SubtitleParser::exportSRT({}), "");
}

TEST(SubtitleParserExportSRT, PiecesMakeTheSameTextAsTheWhole) {
  std::vector<SubtitleCue> cues;
  for (int i = 0; i < 4000; ++i) cues.emplace_back(platform::Uuid(), i, i, i + 0.5, "Line <" + std::to_string(i) + ">");
  for (const auto style : {SubtitleTextHelpers::CueBlockStyle::srt, SubtitleTextHelpers::CueBlockStyle::webVTT}) {
    const std::string whole = SubtitleTextHelpers::writeCueBlocks(cues, style);
    // Makes sure the text is well over 128 KiB, so that splitting it into pieces is really put to
    // the test.
    ASSERT_GT(whole.size(), std::size_t{2} << 16);
    std::string joined;
    std::size_t pieces = 0;
    SubtitleTextHelpers::writeCueBlocks(cues, style, [&](std::string_view piece) {
      joined += piece;
      ++pieces;
    });
    // Piece boundaries may fall anywhere; what counts is that the pieces join up to the same bytes
    // in the same order.
    EXPECT_EQ(joined, whole);
    EXPECT_GT(pieces, 1u);
  }
  // Starting from "unset" shows that the callback runs even without cues and receives an empty
  // piece. A writer that skipped the call would leave the old value and fail.
  std::string none = "unset";
  SubtitleTextHelpers::writeCueBlocks({}, SubtitleTextHelpers::CueBlockStyle::srt,
                                      [&](std::string_view piece) { none = piece; });
  EXPECT_EQ(none, "");
}

TEST(SubtitleParserExportSRT, ReadsBackWhatItWrites) {
  const std::string text =
      "1\n00:00:01,000 --> 00:00:02,000\nÇok güzel\nikinci satır\n\n2\n00:10:00,250 --> 01:00:00,000\n♪ la ♪\n";
  const auto cues = SubtitleParser::parseSRT(text);
  // The text comes back byte for byte because it is already in the writer's own form: numbered
  // from 1 in start order, without tags or outer blanks, and with one final line end.
  EXPECT_EQ(SubtitleParser::exportSRT(cues), text);
}

}  // namespace
}  // namespace strevio
