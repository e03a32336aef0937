/*
 * Tests the subtitle tools: shifting and rescaling cue times, stripping sound descriptions and
 * speaker labels, and writing WebVTT. Cues come from one small builder and pass straight to the
 * tool, and the results are compared with rows of expected values or with properties such as a
 * minimum length. The bracket rules are checked against a slower regex model, and the writer
 * against the parser, by reading its output back. The tests share helpers but no state, so their
 * order does not matter.
 */
#include "StrevioCore/Engine/SubtitleToolsAndMediaProbeEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextScanning.h"
#include "StrevioCore/Engine/SubtitleParser.h"

namespace strevio {
namespace {

namespace Tools = SubtitleToolsAndMediaProbeEngine;

// The default text is non-empty, for tests that look at times alone; the stripping tests pass
// their own, since a cue left without text is dropped there.
SubtitleCue cue(int64_t index, double start, double end, std::string text = "t") {
  return SubtitleCue(platform::Uuid(), index, start, end, std::move(text));
}

// ---------------------------------------------------------------------------------------------
// Retiming

TEST(SubtitleRetime, OffsetAndFrameRates) {
  struct Row {
    const char* name;
    double start, end, offset;
    // The rescaling applies when both rates are present and positive; the rows with one rate, a
    // zero or a negative rate expect unchanged times.
    std::optional<double> from, to;
    double expectedStart, expectedEnd;
  };
  // Times are multiplied by from/to and then shifted: 10 s at 50 to 25 with offset 1 gives 10 * 2
  // + 1 = 21, where shifting first would give 22. A cue pushed wholly below zero keeps its length
  // (-8 to -5 becomes 0 to 3), while one that straddles zero keeps its end (-1 to 2 becomes 0 to
  // 2). A length under 0.1 s is raised to 0.1.
  const Row rows[] = {
      {"offset", 10, 12, 1.5, std::nullopt, std::nullopt, 11.5, 13.5},
      {"50 to 25 fps", 10, 12, 0, 50, 25, 20, 24},
      {"only one rate", 10, 12, 0, 50, std::nullopt, 10, 12},
      {"zero rate", 10, 12, 0, 50, 0, 10, 12},
      {"negative rate", 10, 12, 0, -25, 25, 10, 12},
      {"scale before offset", 10, 12, 1, 50, 25, 21, 25},
      {"zero length", 4, 4, 0, std::nullopt, std::nullopt, 4, 4.1},
      {"short cue", 4, 4.05, 0, std::nullopt, std::nullopt, 4, 4.1},
      {"shifted entirely before zero", 2, 5, -10, std::nullopt, std::nullopt, 0, 3},
      {"shifted partly before zero", 9, 12, -10, std::nullopt, std::nullopt, 0, 2},
      {"entirely before zero, tiny", 2, 2.01, -10, std::nullopt, std::nullopt, 0, 0.1},
      {"NaN offset", 2, 3, std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt, 0, 1},
  };
  for (const auto& row : rows) {
    const auto result = Tools::retime({cue(7, row.start, row.end)}, row.offset, row.from, row.to);
    ASSERT_EQ(result.size(), 1u) << row.name;
    EXPECT_NEAR(result[0].startTime, row.expectedStart, 1e-9) << row.name;
    EXPECT_NEAR(result[0].endTime, row.expectedEnd, 1e-9) << row.name;
    // The input cue carries index 7, so this proves that numbering restarts at 1.
    EXPECT_EQ(result[0].index, 1) << row.name;
  }
}

TEST(SubtitleRetime, FrameRateRatioStretches) {
  // 23.976 has no exact binary form, so the expected values repeat the same ratio expression
  // instead of a rounded decimal.
  const auto result = Tools::retime({cue(1, 100, 102)}, 0, 25, 23.976);
  EXPECT_DOUBLE_EQ(result[0].startTime, 25 / 23.976 * 100);
  EXPECT_DOUBLE_EQ(result[0].endTime, 25 / 23.976 * 102);
}

TEST(SubtitleRetime, KeepsOrderIdsAndTextsAndRenumbers) {
  // The starts run 5, 1, 3 and the indexes 9, 3, 4, so sorting by either would change the order
  // and fail the id checks below.
  const std::vector<SubtitleCue> input{cue(9, 5, 6, "b"), cue(3, 1, 2, "a"), cue(4, 3, 4, "c")};
  // The latest end is 6, so an offset of -10 puts every cue wholly before zero.
  const auto result = Tools::retime(input, -10, std::nullopt, std::nullopt);
  ASSERT_EQ(result.size(), 3u);
  for (std::size_t i = 0; i < result.size(); ++i) {
    EXPECT_EQ(result[i].id(), input[i].id());
    EXPECT_EQ(result[i].text, input[i].text);
    EXPECT_EQ(result[i].index, static_cast<int64_t>(i) + 1);
    EXPECT_EQ(result[i].startTime, 0);  // every cue piles up at 0
    EXPECT_GE(result[i].endTime - result[i].startTime, 0.1 - 1e-12);
  }
}

TEST(SubtitleRetime, EveryCueLastsAtLeastATenth) {
  std::vector<SubtitleCue> input;
  // Lengths cycle through 0, 0.03, 0.06, 0.09 and 0.12 s, which puts cues on both sides of the 0.1
  // s minimum.
  for (int i = 0; i < 50; ++i) input.push_back(cue(i, i * 0.37, i * 0.37 + (i % 5) * 0.03));
  for (double offset : {-7.0, -0.5, 0.0, 3.25}) {
    // The pair 1 to 1000 shrinks even the 0.12 s cues to 0.00012 s, so the minimum has to be
    // enforced after scaling and not on the input lengths.
    for (auto [from, to] : {std::pair{25.0, 23.976}, std::pair{23.976, 25.0}, std::pair{1.0, 1000.0}}) {
      for (const auto& c : Tools::retime(input, offset, from, to)) {
        EXPECT_GE(c.startTime, 0);
        EXPECT_GE(c.endTime - c.startTime, 0.1 - 1e-9) << offset << " " << from << " " << to;
      }
    }
  }
}

TEST(SubtitleRetime, HugeValuesStayFinite) {
  const double huge = std::numeric_limits<double>::max();
  // The largest double plus itself overflows to infinity, so the result has to be brought back to
  // a finite value.
  const auto result = Tools::retime({cue(1, huge, huge)}, huge, std::nullopt, std::nullopt);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_TRUE(std::isfinite(result[0].startTime));
  EXPECT_TRUE(std::isfinite(result[0].endTime));
  EXPECT_GE(result[0].endTime, result[0].startTime);
}

// ---------------------------------------------------------------------------------------------
// Hearing-impaired tags

std::vector<std::string> strippedTexts(const std::vector<std::string>& texts) {
  std::vector<SubtitleCue> cues;
  for (std::size_t i = 0; i < texts.size(); ++i) cues.push_back(cue(static_cast<int64_t>(i) + 1, i, i + 1.0, texts[i]));
  std::vector<std::string> out;
  for (const auto& c : Tools::stripSDHTags(cues)) out.push_back(c.text);
  return out;
}

TEST(SubtitleStripSDH, LineRules) {
  struct Row {
    const char* input;
    const char* expected;  // "" when the cue is dropped
  };
  // A pair of notes removes what lies between them, even when the two signs differ, but a lone
  // note loses just the sign. A label must be in capitals and longer than one letter, and one is
  // removed per line: "JOHN (angrily): MARY: stop" keeps "MARY:". A leading dash stays in front of
  // text, yet a line holding nothing else counts as empty.
  const Row rows[] = {
      {"\u266A la la la \u266A", ""},
      {"Hello \u266A humming \u266B there", "Hello there"},
      {"\u266A single note", "single note"},
      {"[door slams]", ""},
      {"[door slams] Who's there?", "Who's there?"},
      {"(whispering) Come here.", "Come here."},
      {"JOHN: Hello.", "Hello."},
      {"- JOHN: Hello.\n- MARY: Hi.", "- Hello.\n- Hi."},
      {"-  DR. O'NEIL-SMITH 2: Yes", "- Yes"},
      {"John: Hello.", "John: Hello."},
      {"JOHN (angrily): Go!", "Go!"},
      {"JOHN (angrily): MARY: stop", "MARY: stop"},
      {"A: too short a label", "A: too short a label"},
      {"[laughs]\n-\n(sighs)", ""},
      {"Line one\n\n[beep]\nLine two", "Line one\nLine two"},
      {"spaces    inside\t\tthe line", "spaces inside the line"},
      {"  padded  ", "padded"},
      {"no tags here", "no tags here"},
  };
  for (const auto& row : rows) {
    const auto texts = strippedTexts({row.input});
    if (*row.expected == '\0') {
      EXPECT_TRUE(texts.empty()) << row.input << " kept as " << (texts.empty() ? "" : texts[0]);
    } else {
      ASSERT_EQ(texts.size(), 1u) << row.input;
      EXPECT_EQ(texts[0], row.expected) << row.input;
    }
  }
}

// The bracket rules as the patterns "\[[^\]]*\]" and "\([^\)]*\)" applied in turn, then the white-space rules.
std::string strippedByPatterns(const std::string& line) {
  std::string text = platform::Regex("\\[[^\\]]*\\]").replaceAll(line, "");
  text = platform::Regex("\\([^\\)]*\\)").replaceAll(text, "");
  text = platform::Regex("\\s{2,}").replaceAll(text, " ");
  return std::string(platform::TextScanning::trimWhitespaceAndNewlines(text));
}

TEST(SubtitleStripSDH, BracketsAreRemovedAsThePatternsRemoveThem) {
  const char* lines[] = {
      "[door slams] Who's there?",
      "He said (quietly) [sighs] no",
      "[a [nested] b] c",
      "(a (b) c) d",
      "open [ never closed",
      "close ] before [open]",
      "[(mixed)] and ([x)]",
      "] ) stray closers (",
      "[one][two] (three)(four)",
      "Ünïcode [ş ğ] (ö) ı",
      "[[[",
      "((( ) x",
      "a(b[c)d]e",
      "([)]",
      "",
  };
  for (const char* line : lines) {
    // A leading word keeps every line, so that the bracket rules alone decide.
    const std::string input = std::string("x ") + line;
    const auto texts = strippedTexts({input});
    ASSERT_EQ(texts.size(), 1u) << line;
    EXPECT_EQ(texts[0], strippedByPatterns(input)) << line;
  }
}

// Seconds for the stripper over one line, the best of three runs.
double secondsToStrip(const std::string& line) {
  // Starts far above any real run so that the first measurement replaces it. Taking the minimum
  // filters out runs slowed by other work on the machine.
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    (void)Tools::stripSDHTags({cue(1, 0, 1, line)});
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

TEST(SubtitleStripSDH, TakesTimeLinearInTheLineLength) {
  auto repeated = [](std::string_view piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text.append(piece);
    return text;
  };
  // Most of these pieces repeat an opener, note or dash that finds no partner or label, the input
  // on which a search to the end of the line from each position would become quadratic.
  for (const std::string_view piece : {"(", "[(", "[", "\u266A ", "A", "-  ", "x ( y [ z "}) {
    // The added 0.01 s in the check below keeps timer noise from failing it when the small run
    // takes almost no time.
    const double small = secondsToStrip(repeated(piece, 4 * 1024));
    const double large = secondsToStrip(repeated(piece, 40 * 1024));
    // Ten times the input: linear work takes about ten times as long, quadratic a hundred.
    EXPECT_LT(large, 30 * small + 0.01) << "piece '" << piece << "': " << small << " s, then " << large << " s";
  }
}

TEST(SubtitleStripSDH, DropsEmptyCuesAndRenumbersInGivenOrder) {
  // The first cue has the latest start, so the result shows that given order, not time, decides
  // the numbering.
  std::vector<SubtitleCue> input{cue(5, 9, 10, "Last but first"), cue(6, 1, 2, "[music]"), cue(7, 3, 4, "Kept")};
  const auto result = Tools::stripSDHTags(input);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].id(), input[0].id());
  EXPECT_EQ(result[0].index, 1);
  EXPECT_EQ(result[0].startTime, 9);
  EXPECT_EQ(result[1].id(), input[2].id());
  EXPECT_EQ(result[1].index, 2);
  EXPECT_EQ(result[1].text, "Kept");
}

// ---------------------------------------------------------------------------------------------
// WebVTT writer

TEST(SubtitleExportWebVTT, TimestampFormat) {
  struct Row {
    double seconds;
    const char* expected;
  };
  // Rounding has to carry: 59.9996 s rounds to 60.000 and must show as one minute, not as
  // "00:00:60.000". Hours may grow past two digits, and negative or NaN times are written as zero.
  const Row rows[] = {
      {59.9996, "00:01:00.000"}, {-5, "00:00:00.000"},      {std::numeric_limits<double>::quiet_NaN(), "00:00:00.000"},
      {360000, "100:00:00.000"}, {3723.45, "01:02:03.450"}, {0.001, "00:00:00.001"},
  };
  for (const auto& row : rows) EXPECT_EQ(Tools::formatVTTTimestamp(row.seconds), row.expected) << row.seconds;
}

TEST(SubtitleExportWebVTT, WritesSortedBlocksWithoutNumbersAndEscapesMarkup) {
  // The cues are given in reverse time order, and the second block's CRLF and trailing spaces must
  // come out as a plain line feed and nothing.
  std::vector<SubtitleCue> cues{cue(9, 5, 6, "b & <c>\r\nline  "), cue(5, 1, 2, "a")};
  EXPECT_EQ(Tools::exportWebVTT(cues),
            "WEBVTT\n\n"
            "00:00:01.000 --> 00:00:02.000\na\n\n"
            "00:00:05.000 --> 00:00:06.000\nb &amp; &lt;c&gt;\nline\n");
  // With no cues the header stands alone, without the blank line that precedes a block.
  EXPECT_EQ(Tools::exportWebVTT({}), "WEBVTT\n");
}

TEST(SubtitleExportWebVTT, MarkupCharactersRoundTripAsEntities) {
  struct Row {
    const char* text;
    const char* written;
  };
  // The ampersand is escaped even where it already looks like an entity: "&amp" becomes
  // "&amp;amp", otherwise reading it back would yield a different text.
  const Row rows[] = {
      {"a < b & c", "a &lt; b &amp; c"},
      {"<3", "&lt;3"},
      {"x > y\n<i>not a tag</i>", "x &gt; y\n&lt;i&gt;not a tag&lt;/i&gt;"},
      {"AT&T &amp", "AT&amp;T &amp;amp"},
      {"\u00C7ok <g\u00FCzel>", "\u00C7ok &lt;g\u00FCzel&gt;"},
  };
  for (const auto& row : rows) {
    const std::string vtt = Tools::exportWebVTT({cue(1, 1, 2, row.text)});
    EXPECT_EQ(vtt, std::string("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n") + row.written + "\n") << row.text;
    const auto back = SubtitleParser::parseWebVTT(vtt);
    ASSERT_EQ(back.size(), 1u) << row.text;
    EXPECT_EQ(back[0].text, row.text);
  }
  // SubRip has no entities: its writer keeps the text as it is.
  EXPECT_EQ(SubtitleParser::exportSRT({cue(1, 1, 2, "a < b & c")}), "1\n00:00:01,000 --> 00:00:02,000\na < b & c\n");
}

TEST(SubtitleExportWebVTT, ConvertingWebVTTToWebVTTKeepsItValid) {
  const std::string source =
      "WEBVTT\n\n"
      "00:00:01.000 --> 00:00:02.000\nI &lt;3 you &amp; your &gt;&gt; arrows\n\n"
      "00:00:03.000 --> 00:00:04.000\n<b>Tom</b> &amp; Jerry\n";
  // The parser decodes entities and drops the <b> tags, so the writer sees plain "Tom & Jerry" and
  // escapes it once.
  const std::string written = Tools::exportWebVTT(SubtitleParser::parseWebVTT(source));
  EXPECT_EQ(written,
            "WEBVTT\n\n"
            "00:00:01.000 --> 00:00:02.000\nI &lt;3 you &amp; your &gt;&gt; arrows\n\n"
            "00:00:03.000 --> 00:00:04.000\nTom &amp; Jerry\n");
  // No raw markup is left: every "<" is gone and every "&" begins an entity.
  EXPECT_EQ(written.find('<'), std::string::npos);
  for (std::size_t at = written.find('&'); at != std::string::npos; at = written.find('&', at + 1)) {
    const std::string_view rest = std::string_view(written).substr(at);
    EXPECT_TRUE(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;")) << rest;
  }
  // Converting again changes nothing.
  EXPECT_EQ(Tools::exportWebVTT(SubtitleParser::parseWebVTT(written)), written);
}

TEST(SubtitleExportWebVTT, ReadsBackAsTheSameCues) {
  const auto cues = SubtitleParser::parseSRT(
      "1\n00:00:01,000 --> 00:00:02,500\nÇok güzel\nikinci\n\n2\n01:00:00,000 --> 01:00:03,000\nson\n");
  // The chosen times, such as 2.5 and 3600, are exact in binary, so the checks below can compare
  // them without a tolerance.
  const auto back = SubtitleParser::parseWebVTT(Tools::exportWebVTT(cues));
  ASSERT_EQ(back.size(), cues.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(back[i].startTime, cues[i].startTime);
    EXPECT_EQ(back[i].endTime, cues[i].endTime);
    EXPECT_EQ(back[i].text, cues[i].text);
  }
}

}  // namespace
}  // namespace strevio
