// End-to-end tests of `strevio sub-info` and `strevio sub-retime` / `sub-convert`: the built binary runs on
// subtitle files written by the test, in every encoding and line-end style users bring, and the files
// it writes are read back.
#include "StrevioCLI/SubtitleCommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCLI/RetimePayload.h"
#include "StrevioCLI/SubtitleInfoPayload.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using test::ProcessOutput;
using test::readFileOrEmpty;
using test::RunOptions;
using test::runStrevio;
using test::TemporaryDirectory;

// Written out here as literals and compared with the constants of SubtitleCommands in
// UsageAndFailures, so a change to either wording has to be made in both places.
const std::string kInfoUsage = "Usage: strevio sub-info <subtitle-file> [--json]";
const std::string kRetimeUsage =
    "Usage: strevio sub-retime <in.srt|vtt|ass> --out <out.srt|vtt> [--offset <sec>] [--from-fps 25] "
    "[--to-fps 23.976] [--strip-sdh] [--json]";

// JSON text escapes every "/" in strings.
std::string jsonEscaped(std::string text) {
  // Handles the slash alone. That is enough for the temporary paths put into expected JSON here; a
  // quote, backslash or control character would need escaping of its own.
  std::string out;
  for (char c : text) {
    if (c == '/')
      out += "\\/";
    else
      out += c;
  }
  return out;
}

// Requires exactly one line: the first newline must also be the last character. For {"ok":true}
// and a newline, the text has 12 characters and the newline is found at 11, which is 12 - 1. If
// parsing fails, the failure is recorded and a null value is returned.
nlohmann::json parseJsonLine(const ProcessOutput& result) {
  EXPECT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.back(), '\n');
  EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "more than one line: " << result.out;
  auto value = platform::JsonReader::parse(result.out);
  EXPECT_TRUE(value) << result.out;
  return value.value_or(nlohmann::json());
}

// Turns UTF-16 code units into bytes in the chosen order. For Ş, U+015E, the high byte is 01 and
// the low byte 5E, so little endian gives 5E 01 and big endian 01 5E.
std::string utf16(std::u16string_view text, bool littleEndian, bool mark) {
  std::string out;
  auto put = [&](char16_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += littleEndian ? std::string{low, high} : std::string{high, low};
  };
  // The mark passes through the same function as the text, so it comes out as FF FE or FE FF to
  // match the byte order.
  if (mark) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return out;
}

// An expected cue, with times in seconds and the text as it should be after decoding and removal
// of markup.
struct CueText {
  double start;
  double end;
  std::string text;
};

// Times are compared with a tolerance because they are sums of doubles. The size check must be an
// ASSERT: it leaves this function before the loop could index past the end of the shorter list.
// The calling test goes on afterwards.
void expectCues(const std::vector<SubtitleCue>& cues, const std::vector<CueText>& expected, const std::string& name) {
  ASSERT_EQ(cues.size(), expected.size()) << name;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_NEAR(cues[i].startTime, expected[i].start, 1e-9) << name << " cue " << i;
    EXPECT_NEAR(cues[i].endTime, expected[i].end, 1e-9) << name << " cue " << i;
    EXPECT_EQ(cues[i].text, expected[i].text) << name << " cue " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Real-world inputs: every encoding and shape, retimed and converted, the result read back.

struct Sample {
  std::string name;  // file name; its extension picks the reader
  std::string bytes;
  std::vector<CueText> cues;  // as read
};

std::vector<Sample> samples() {
  // The source text for the three UTF-16 samples. The windows1254 sample spells the same two cues
  // byte by byte, so the four must give identical cues.
  const std::u16string turkish =
      u"1\r\n00:00:01,000 --> 00:00:02,500\r\nŞimdi değil, İstanbul'da!\r\n\r\n"
      u"2\r\n00:00:03,000 --> 00:00:04,000\r\nığdır\r\n";
  const std::vector<CueText> turkishCues = {{1, 2.5, "Şimdi değil, İstanbul'da!"}, {3, 4, "ığdır"}};
  // Some expectations encode reading rules. In broken.srt a missing number is accepted, an end
  // before the start is raised to the start (5 to 3 becomes 5 to 5), and cues without a timing
  // line or without text after tag removal are dropped. In episode.ssa cues are ordered by start
  // time and the comma stays in the text. Some letters are written as escapes, such as \x64 for d,
  // because a hex escape would otherwise swallow a following letter that is itself a hex digit.
  return {
      {"plain.en.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n",
       {{1, 2, "Hello"}, {3, 4, "World"}}},
      {"bom-crlf.srt",
       "\xEF\xBB\xBF"
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nÇa va?\r\nOui.\r\n\r\n2\r\n00:00:03,000 --> "
       "00:00:04,000\r\n\xE2\x99\xAA\r\n",
       {{1, 2, "Ça va?\nOui."}, {3, 4, "\xE2\x99\xAA"}}},
      {"utf16le.tr.srt", utf16(turkish, true, true), turkishCues},
      {"utf16be.srt", utf16(turkish, false, true), turkishCues},
      {"utf16le-nomark.srt", utf16(turkish, true, false), turkishCues},
      {"windows1254.srt",
       "1\r\n00:00:01,000 --> 00:00:02,500\r\n\xDEimdi de\xF0il, \xDDstanbul'da!\r\n\r\n"
       "2\r\n00:00:03,000 --> 00:00:04,000\r\n\xFD\xF0\x64\xFDr\r\n",
       turkishCues},
      {"latin1.de.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nGr\xFC\xDF\x65, caf\xE9 \xE0 bient\xF4t\n",
       {{1, 2, "Grüße, café à bientôt"}}},
      {"latin1-c1.srt", "1\n00:00:01,000 --> 00:00:02,000\nna\xEFve \x90 quote\n", {{1, 2, "naïve \xC2\x90 quote"}}},
      {"broken.srt",
       "00:00:01,000 --> 00:00:02,000\n<i>no number</i>\n\n\n\n"
       "7\n00:00:05,000 --> 00:00:03,000\n<b>end before start</b>\n\n"
       "8\nnot a timing line\ntext\n\n"
       "9\n00:00:06,000 --> 00:00:07,000\n<font color=\"red\"></font>\n\n"
       "   \t\n"
       "10\n00:00:08,000 --> 00:00:09,000\n{\\an8}<u>top</u>\n",
       {{1, 2, "no number"}, {5, 5, "end before start"}, {8, 9, "{\\an8}top"}}},
      {"styled.vtt",
       "WEBVTT\r\nKind: captions\r\n\r\nSTYLE\r\n::cue { color: yellow }\r\n\r\nNOTE a comment\r\n\r\n"
       "REGION\r\nid:r1 width:40%\r\n\r\ncue-1\r\n00:00:01.000 --> 00:00:02.000 region:r1 align:left\r\n"
       "<v Ann>Tom &amp; Jerry</v>\r\n\r\n00:03.000 --> 00:04.000\r\n<c.yellow>&gt; quoted&nbsp;text</c>\r\n",
       {{1, 2, "Tom & Jerry"}, {3, 4, "> quoted text"}}},
      {"episode.ssa",
       "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\nFormat: Name, Fontname\r\nStyle: "
       "Default,Arial\r\n\r\n"
       "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
       "Dialogue: 0,0:00:03.00,0:00:04.50,Default,,0,0,0,,{\\i1}Later{\\i0}, with a comma\r\n"
       "Comment: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,ignored\r\n"
       "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,First\\Nsecond line\r\n",
       {{1, 2, "First\nsecond line"}, {3, 4.5, "Later, with a comma"}}},
  };
}

TEST(SubtitleCommandsEndToEnd, EveryEncodingAndShapeIsRetimedAndReadsBack) {
  TemporaryDirectory dir;
  for (const Sample& sample : samples()) {
    const std::string input = dir.write(sample.name, sample.bytes);
    for (const char* format : {"srt", "vtt"}) {
      // The "out" folder does not exist on the first run, so the command has to create it. The
      // sample's full name is kept in the output name, which gives each sample and format a file
      // of its own.
      const std::string output = dir.file("out/" + sample.name + "." + format);
      const auto result = runStrevio({"sub-retime", input, "--offset", "1.5", "--out", output, "--json"});
      ASSERT_EQ(result.exitCode, 0) << sample.name << " " << result.out << result.err;
      const auto payload = RetimePayload::fromJson(parseJsonLine(result));
      EXPECT_EQ(payload.inputCueCount, static_cast<int64_t>(sample.cues.size())) << sample.name;
      EXPECT_EQ(payload.outputCueCount, static_cast<int64_t>(sample.cues.size())) << sample.name;
      EXPECT_EQ(payload.format, format);

      const std::string written = readFileOrEmpty(output);
      // The output must be UTF-8 whatever the encoding of the input was.
      ASSERT_TRUE(platform::UnicodeText::isValidUTF8(written)) << sample.name;
      ASSERT_FALSE(written.empty()) << sample.name;
      // The expectation is computed from the sample: both times move by the 1.5 s offset and the
      // text stays the same.
      std::vector<CueText> shifted;
      for (const auto& cue : sample.cues) shifted.push_back({cue.start + 1.5, cue.end + 1.5, cue.text});
      // Zero-length cues come out 0.1 s long.
      for (auto& cue : shifted) cue.end = std::max(cue.end, cue.start + 0.1);
      // The file is read back in process with the parser for its format, so text that the writer
      // altered or failed to escape would show up as a different cue.
      const auto back =
          std::string(format) == "vtt" ? SubtitleParser::parseWebVTT(written) : SubtitleParser::parseSRT(written);
      expectCues(back, shifted, sample.name + " as " + format);
      if (std::string(format) == "vtt") {
        EXPECT_TRUE(written.starts_with("WEBVTT\n\n")) << sample.name;
      }
    }
  }
}

TEST(SubtitleCommandsEndToEnd, SubInfoOnEveryEncoding) {
  TemporaryDirectory dir;
  for (const Sample& sample : samples()) {
    const std::string input = dir.write(sample.name, sample.bytes);
    const auto result = runStrevio({"sub-info", input, "--json"});
    ASSERT_EQ(result.exitCode, 0) << sample.name << result.err;
    const auto payload = SubtitleInfoPayload::fromJson(parseJsonLine(result));
    EXPECT_EQ(payload.cueCount, static_cast<int64_t>(sample.cues.size())) << sample.name;
    EXPECT_EQ(payload.path, input);
    // A second run in text mode. Its one line must equal the summary field of the JSON run, so the
    // two modes cannot drift apart.
    const auto text = runStrevio({"sub-info", input});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, payload.summary + "\n");
    EXPECT_TRUE(text.out.starts_with(sample.name + ": " + std::to_string(sample.cues.size()) + " cue(s) ["))
        << text.out;
  }
}

// ---------------------------------------------------------------------------------------------
// sub-info

TEST(SubtitleCommandsSubInfo, TextAndJsonReport) {
  TemporaryDirectory dir;
  // The span is the end of the cue that starts last, not the latest end. Cue 2 starts at 600 s and
  // ends at 15:12.449, which is 912.449 s; cue 3 ends later, at 1200 s, but starts at 300 s and
  // does not count. The language comes from the ".en" in the file name.
  const std::string path = dir.write("talk.en.srt",
                                     "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                                     "2\n00:10:00,000 --> 00:15:12,449\nB\n\n"
                                     "3\n00:05:00,000 --> 00:20:00,000\nlong, but starts earlier\n");
  const auto text = runStrevio({"sub-info", path});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.out, "talk.en.srt: 3 cue(s) [SRT, lang=en, span=912.4s]\n");
  EXPECT_EQ(text.err, "");

  // The command word works in upper case, and --json may stand before the path. JSON keeps the
  // full 912.449 while the summary rounds it to 912.4.
  const auto json = runStrevio({"SUB-INFO", "--json", path});
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.out,
            "{\"cueCount\":3,\"durationSpanSeconds\":912.449,\"format\":\"srt\",\"languageCode\":\"en\","
            "\"ok\":true,\"path\":\"" +
                jsonEscaped(path) + "\",\"summary\":\"talk.en.srt: 3 cue(s) [SRT, lang=en, span=912.4s]\"}\n");
}

TEST(SubtitleCommandsSubInfo, FormatLabelsAndEmptyFiles) {
  TemporaryDirectory dir;
  struct Row {
    std::string name;
    std::string bytes;
    std::string summary;
    std::string format;
  };
  // A file without cues is a success with a span of 0, not an error. The span runs from time zero:
  // the cue from 1.0 to 2.25 gives 2.25, not 1.25. It is printed with one decimal, so 2.25 shows
  // as 2.2 and 2.96 as 3.0.
  const std::vector<Row> rows = {
      {"empty.srt", "", "empty.srt: 0 cue(s) [SRT, lang=und, span=0.0s]", "srt"},
      {"words.srt", "no cues in here\n", "words.srt: 0 cue(s) [SRT, lang=und, span=0.0s]", "srt"},
      {"a.fr.vtt", "WEBVTT\n\n00:01.000 --> 00:02.250\nSalut\n", "a.fr.vtt: 1 cue(s) [VTT, lang=fr, span=2.2s]", "vtt"},
      {"b.ass", "[Events]\nDialogue: 0,0:00:01.00,0:00:02.96,Default,,0,0,0,,x\n",
       "b.ass: 1 cue(s) [ASS, lang=und, span=3.0s]", "ass"},
      {"c.txt", "WEBVTT\n\n00:01.000 --> 00:02.000\ncontent decides\n", "c.txt: 1 cue(s) [VTT, lang=und, span=2.0s]",
       "vtt"},
  };
  for (const auto& row : rows) {
    const std::string path = dir.write(row.name, row.bytes);
    const auto text = runStrevio({"sub-info", path});
    EXPECT_EQ(text.exitCode, 0) << row.name;
    EXPECT_EQ(text.out, row.summary + "\n");
    const auto payload = SubtitleInfoPayload::fromJson(parseJsonLine(runStrevio({"sub-info", path, "--json"})));
    EXPECT_EQ(payload.format, row.format) << row.name;
    EXPECT_EQ(payload.summary, row.summary);
  }
  // Reads empty.srt again, which the loop above left in the folder.
  const auto payload =
      SubtitleInfoPayload::fromJson(parseJsonLine(runStrevio({"sub-info", dir.file("empty.srt"), "--json"})));
  EXPECT_EQ(payload.cueCount, 0);
  EXPECT_EQ(payload.durationSpanSeconds, 0);
}

TEST(SubtitleCommandsSubInfo, UsageAndReadErrors) {
  const auto usage = runStrevio({"sub-info"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_EQ(usage.err, "Error: " + kInfoUsage + "\n");

  // An unknown option is not taken for the file, so the command still has no input and reports its
  // usage.
  const auto usageJson = runStrevio({"sub-info", "--json", "--verbose"});
  EXPECT_EQ(usageJson.exitCode, 2);
  EXPECT_EQ(usageJson.out, "{\"error\":\"" + kInfoUsage + "\",\"ok\":false,\"summary\":\"" + kInfoUsage + "\"}\n");

  TemporaryDirectory dir;
  // The message names the file without its folder and ends with the system's reason.
  const auto missing = runStrevio({"sub-info", dir.file("missing.srt")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "Error: The file 'missing.srt' couldn't be read: No such file or directory\n");

  // A folder can be named but not read as a subtitle. The wording is left open; what must hold is
  // exit code 1 and the same text in error and summary.
  const auto folder = runStrevio({"sub-info", dir.path(), "--json"});
  EXPECT_EQ(folder.exitCode, 1);
  const auto error = parseJsonLine(folder);
  EXPECT_EQ(error["ok"], false);
  EXPECT_EQ(error["error"], error["summary"]);
}

TEST(SubtitleCommandsSubInfo, PathRuleAppliesToTheArgument) {
  TemporaryDirectory dir;
  dir.write("home/subs/x.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  RunOptions options;
  // HOME and the working folder are both set for the child, so the two kinds of path below resolve
  // inside the temporary folder and not in the real home.
  options.environment["HOME"] = dir.file("home");
  options.workingDirectory = dir.file("home/subs");
  // "~" becomes HOME, and the ".." and "." parts are folded away before the path is reported.
  const auto tilde = runStrevio({"sub-info", "~/subs/../subs/./x.srt", "--json"}, options);
  ASSERT_EQ(tilde.exitCode, 0) << tilde.out;
  EXPECT_EQ(SubtitleInfoPayload::fromJson(parseJsonLine(tilde)).path, dir.file("home/subs/x.srt"));
  // A bare name is joined to the working folder, so the payload carries the same absolute path as
  // the run above.
  const auto relative = runStrevio({"sub-info", "x.srt", "--json"}, options);
  ASSERT_EQ(relative.exitCode, 0) << relative.out;
  EXPECT_EQ(SubtitleInfoPayload::fromJson(parseJsonLine(relative)).path, dir.file("home/subs/x.srt"));
}

// ---------------------------------------------------------------------------------------------
// sub-retime: output location, format word and options

const char* const kTalk =
    "1\n00:00:10,000 --> 00:00:12,000\n[MUSIC PLAYING]\n\n"
    "2\n00:00:20,000 --> 00:00:22,000\nJOHN: Hello there.\n\n"
    "3\n00:00:30,000 --> 00:00:31,000\nBye.\n";

TEST(SubtitleCommandsRetime, DefaultOutputBesideTheInput) {
  TemporaryDirectory dir;
  const std::string input = dir.write("talk.srt", kTalk);
  // Without --out the result goes beside the input, with "-synced" put before the extension. The
  // report shows the file name alone.
  const auto result = runStrevio({"sub-retime", input, "--offset", "1.5"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Wrote 3 cue(s) (SRT, offset=1.5s, stripSDH=false) -> talk-synced.srt\n");
  EXPECT_EQ(readFileOrEmpty(dir.file("talk-synced.srt")),
            "1\n00:00:11,500 --> 00:00:13,500\n[MUSIC PLAYING]\n\n"
            "2\n00:00:21,500 --> 00:00:23,500\nJOHN: Hello there.\n\n"
            "3\n00:00:31,500 --> 00:00:32,500\nBye.\n");
}

TEST(SubtitleCommandsRetime, JsonPayload) {
  TemporaryDirectory dir;
  const std::string input = dir.write("talk.srt", kTalk);
  // Stripping removes the first cue completely, because a bracketed sound description is all it
  // holds, and takes the "JOHN:" label off the second. Three cues go in and two come out, and
  // these are numbered again from 1: the old cue 2 becomes cue 1 and moves from 20 s to 18 s.
  const auto result = runStrevio({"sub-convert", input, "--json", "--offset", "-2", "--strip-sdh"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string output = dir.file("talk-synced.srt");
  // The offset is the plain number -2 in the payload but is printed with a decimal, -2.0, in the
  // summary.
  EXPECT_EQ(result.out, "{\"format\":\"srt\",\"inputCueCount\":3,\"inputPath\":\"" + jsonEscaped(input) +
                            "\",\"offsetSeconds\":-2,\"ok\":true,\"outputCueCount\":2,\"outputPath\":\"" +
                            jsonEscaped(output) +
                            "\",\"stripSDH\":true,\"summary\":\"Wrote 2 cue(s) (SRT, offset=-2.0s, stripSDH=true) "
                            "-> talk-synced.srt\"}\n");
  EXPECT_EQ(readFileOrEmpty(output),
            "1\n00:00:18,000 --> 00:00:20,000\nHello there.\n\n2\n00:00:28,000 --> 00:00:29,000\nBye.\n");
}

TEST(SubtitleCommandsRetime, OutputLocationAndFormatWord) {
  TemporaryDirectory dir;
  const std::string srt = dir.write("x.srt", kTalk);
  const std::string ass =
      dir.write("talk.ass", "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi, you\n");
  // One command line with the file it must create, the format word it must report, and whether the
  // content is WebVTT. The last two are separate because they can differ.
  struct Row {
    std::vector<std::string> arguments;
    std::string outputName;  // relative to the folder
    std::string format;      // reported
    bool writesWebVTT;
  };
  // The format is settled in steps. A --format word wins over the extension of the output, so
  // "vtt" with y.srt writes WebVTT into y.srt. Without it, the output's extension decides in
  // either case, and .txt gives SRT. Without --out, the name is the input's with "-synced" and
  // .vtt or .srt. The word "ass" is reported as given while the file written is SRT.
  const std::vector<Row> rows = {
      {{"sub-retime", srt}, "x-synced.srt", "srt", false},
      {{"sub-retime", srt, "--format", "VTT"}, "x-synced.vtt", "vtt", true},
      {{"sub-retime", ass, "--format", "vtt"}, "talk-synced.vtt", "vtt", true},
      {{"sub-retime", ass}, "talk-synced.srt", "srt", false},
      {{"sub-retime", srt, "--format", "ass"}, "x-synced.srt", "ass", false},
      {{"sub-retime", srt, "--out", dir.file("upper.VTT")}, "upper.VTT", "vtt", true},
      {{"sub-retime", srt, "-o", dir.file("plain.txt")}, "plain.txt", "srt", false},
      {{"sub-retime", srt, "--format", "vtt", "-o", dir.file("y.srt")}, "y.srt", "vtt", true},
      {{"sub-retime", srt, "--format", "srt", "--out", dir.file("z.vtt")}, "z.vtt", "srt", false},
      {{"sub-retime", srt, "--out", dir.file("first.srt"), "-o", dir.file("second.srt")}, "first.srt", "srt", false},
      {{"sub-retime", srt, "-o", dir.file("deep/new/folders/out.vtt")}, "deep/new/folders/out.vtt", "vtt", true},
  };
  for (const auto& row : rows) {
    std::vector<std::string> arguments = row.arguments;
    arguments.push_back("--json");
    const auto result = runStrevio(arguments);
    ASSERT_EQ(result.exitCode, 0) << row.outputName << result.out;
    const auto payload = RetimePayload::fromJson(parseJsonLine(result));
    EXPECT_EQ(payload.outputPath, dir.file(row.outputName));
    EXPECT_EQ(payload.format, row.format);
    // The summary carries the reported format in upper case as the first item in its parentheses,
    // for example "(VTT, ".
    EXPECT_NE(payload.summary.find("(" + platform::UnicodeText::uppercased(row.format) + ", "), std::string::npos)
        << payload.summary;
    // Takes the part after the last slash, so the summary for deep/new/folders/out.vtt must end in
    // "-> out.vtt".
    EXPECT_TRUE(payload.summary.ends_with(
        "-> " + dir.file(row.outputName).substr(dir.file(row.outputName).find_last_of('/') + 1)))
        << payload.summary;
    const std::string written = readFileOrEmpty(dir.file(row.outputName));
    // Comparing the two booleans checks both directions: the header must be there for WebVTT and
    // must not be there for SRT.
    EXPECT_EQ(written.starts_with("WEBVTT\n"), row.writesWebVTT) << row.outputName << ": " << written;
    EXPECT_FALSE(written.empty());
  }
  // With both --out and -o on the line, only the first file is written; the helper gives an empty
  // string for one that is not there.
  EXPECT_FALSE(test::readFileOrEmpty(dir.file("second.srt")).size());
}

TEST(SubtitleCommandsRetime, NumberOptions) {
  TemporaryDirectory dir;
  const std::string input = dir.write("n.srt", "1\n00:00:10,000 --> 00:00:12,000\nx\n");
  // offsetText is how the offset appears in the report line, and offset is the number in the
  // payload.
  struct Row {
    std::vector<std::string> options;
    std::string offsetText;
    double offset;
    std::string firstLine;  // the timing line written
  };
  // Times are scaled by from/to first and shifted afterwards: 50 to 25 doubles 10 s to 20 s, and
  // 25 to 23.976 gives 10 × 1.04271 = 10.427, then 11.427 with the offset of 1. A word that is not
  // a number counts as not given, and scaling needs two usable rates, so a lone --from-fps or a
  // zero --to-fps changes nothing. A cue pushed before zero starts at zero and keeps its length:
  // with -15, 10 to 12 becomes 0 to 2.
  const std::vector<Row> rows = {
      {{"--offset", "abc"}, "0.0", 0, "00:00:10,000 --> 00:00:12,000"},
      {{"--offset", " 1"}, "0.0", 0, "00:00:10,000 --> 00:00:12,000"},
      {{"--offset", "nan"}, "0.0", 0, "00:00:10,000 --> 00:00:12,000"},
      {{"--offset", "2"}, "2.0", 2, "00:00:12,000 --> 00:00:14,000"},
      {{"--offset", "1e-1"}, "0.1", 0.1, "00:00:10,100 --> 00:00:12,100"},
      {{"--offset", "-15"}, "-15.0", -15, "00:00:00,000 --> 00:00:02,000"},
      {{"--from-fps", "50", "--to-fps", "25"}, "0.0", 0, "00:00:20,000 --> 00:00:24,000"},
      {{"--from-fps", "fast", "--to-fps", "25"}, "0.0", 0, "00:00:10,000 --> 00:00:12,000"},
      {{"--from-fps", "50"}, "0.0", 0, "00:00:10,000 --> 00:00:12,000"},
      {{"--from-fps", "25", "--to-fps", "0"}, "0.0", 0, "00:00:10,000 --> 00:00:12,000"},
      {{"--from-fps", "25", "--to-fps", "23.976", "--offset", "1"}, "1.0", 1, "00:00:11,427 --> 00:00:13,513"},
      {{"--offset", "0.5", "--offset", "9"}, "0.5", 0.5, "00:00:10,500 --> 00:00:12,500"},
      {{"--offset"}, "0.0", 0, "00:00:10,000 --> 00:00:12,000"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> arguments{"sub-retime", input};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const auto result = runStrevio(arguments);
    ASSERT_EQ(result.exitCode, 0) << row.offsetText << result.err;
    EXPECT_EQ(result.out, "Wrote 1 cue(s) (SRT, offset=" + row.offsetText + "s, stripSDH=false) -> n-synced.srt\n");
    const std::string written = readFileOrEmpty(dir.file("n-synced.srt"));
    // Skips the cue number and its newline, two characters, so the comparison starts at the timing
    // line.
    EXPECT_EQ(written.substr(2, row.firstLine.size()), row.firstLine) << row.offsetText;

    // The same command runs again in JSON mode and writes over the first result. The payload must
    // hold the offset as parsed, without the rounding of the report line.
    arguments.push_back("--json");
    const auto payload = RetimePayload::fromJson(parseJsonLine(runStrevio(arguments)));
    EXPECT_EQ(payload.offsetSeconds, row.offset);
  }
}

TEST(SubtitleCommandsRetime, TimesBeyondWhatAFileCanHoldAreAnErrorAndWriteNothing) {
  TemporaryDirectory dir;
  const std::string input = dir.write("n.srt", "1\n00:00:10,000 --> 00:00:12,000\nx\n");
  // The times in the message are the retimed start and end. With 25 to 1e-300 the factor is
  // 2.5e301, so 10 s becomes 2.5e302 and 12 s becomes 3e302.
  const struct {
    std::vector<std::string> options;
    std::string times;
  } rows[] = {
      {{"--offset", "1e308"}, "1e+308 s - 1e+308 s"},
      {{"--offset", "9007199254741"}, "9.0072e+12 s - 9.0072e+12 s"},
      {{"--from-fps", "25", "--to-fps", "1e-300"}, "2.5e+302 s - 3e+302 s"},
      {{"--from-fps", "1e300", "--to-fps", "1e-300"}, "0 s - 0 s"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> arguments{"sub-retime", input, "--out", dir.file("out.srt")};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const auto result = runStrevio(arguments);
    EXPECT_EQ(result.exitCode, 1) << row.times;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: Retiming moves cue 1 to " + row.times +
                              ", beyond what a subtitle file can hold; check --offset, --from-fps and --to-fps.\n");
    // The check has to come before the output is opened, or an empty or partial file would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.srt"))) << row.times;
  }
  // The latest ordinary times still work.
  const auto late = runStrevio({"sub-retime", input, "--out", dir.file("out.srt"), "--offset", "3600000000"});
  EXPECT_EQ(late.exitCode, 0) << late.err;
  EXPECT_EQ(readFileOrEmpty(dir.file("out.srt")), "1\n1000000:00:10,000 --> 1000000:00:12,000\nx\n");
}

TEST(SubtitleCommandsRetime, OffsetAsLastWordIsNotTheInput) {
  TemporaryDirectory dir;
  const std::string input = dir.write("t.srt", kTalk);
  // As the last word, --offset has no value and is ignored, so the input is still found.
  const auto result = runStrevio({"sub-retime", input, "--offset"});
  EXPECT_EQ(result.exitCode, 0);
  // Here --offset takes the path as its value. No positional word is left, which makes this a
  // usage error and not a bad number.
  const auto noInput = runStrevio({"sub-retime", "--offset", input});
  EXPECT_EQ(noInput.exitCode, 2);
  EXPECT_EQ(noInput.err, "Error: " + kRetimeUsage + "\n");
}

TEST(SubtitleCommandsRetime, UsageAndFailures) {
  // Ties the literals in this file to the constants of the program; the runs below then check that
  // those texts are what the user sees.
  EXPECT_EQ(SubtitleCommands::retimeUsage, kRetimeUsage);
  EXPECT_EQ(SubtitleCommands::subtitleInfoUsage, kInfoUsage);
  const auto usage = runStrevio({"sub-retime"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(usage.err, "Error: " + kRetimeUsage + "\n");
  // "x.srt" belongs to --out, so it is not mistaken for the input.
  const auto usageJson = runStrevio({"sub-convert", "--json", "--out", "x.srt"});
  EXPECT_EQ(usageJson.exitCode, 2);
  EXPECT_EQ(usageJson.out, "{\"error\":\"" + kRetimeUsage + "\",\"ok\":false,\"summary\":\"" + kRetimeUsage + "\"}\n");

  TemporaryDirectory dir;
  const auto missing = runStrevio({"sub-retime", dir.file("gone.srt"), "--json"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out,
            "{\"error\":\"The file 'gone.srt' couldn't be read: No such file or directory\",\"ok\":false,"
            "\"summary\":\"The file 'gone.srt' couldn't be read: No such file or directory\"}\n");
  // A missing input must not leave an output file; the helper returns an empty string when there
  // is none.
  EXPECT_FALSE(test::readFileOrEmpty(dir.file("gone-synced.srt")).size());

  // An output folder that cannot be created: a file stands where a folder should be.
  const std::string input = dir.write("in.srt", kTalk);
  dir.write("blocker", "x");
  // The exact reason is left open, so the check is for the error prefix and an empty standard
  // output.
  const auto blocked = runStrevio({"sub-retime", input, "-o", dir.file("blocker/out.srt")});
  EXPECT_EQ(blocked.exitCode, 1);
  EXPECT_TRUE(blocked.err.starts_with("Error: ")) << blocked.err;
  EXPECT_EQ(blocked.out, "");

  // An output that cannot be written leaves the old file whole.
  if (geteuid() != 0) {
    // Root is left out because folder permissions do not hold it back, and the write would
    // succeed.
    const std::string locked = dir.file("locked");
    ::mkdir(locked.c_str(), 0755);
    // The file has to be written before the folder is closed. Its own mode is not touched: 0555 on
    // the folder forbids new names in it, so the refusal comes from the folder. The mode is put
    // back at the end so that the temporary folder can be emptied.
    const std::string old = dir.write("locked/out.srt", "old content\n");
    ::chmod(locked.c_str(), 0555);
    const auto denied = runStrevio({"sub-retime", input, "-o", old});
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_EQ(denied.err, "Error: The file 'out.srt' couldn't be written: Permission denied\n");
    EXPECT_EQ(readFileOrEmpty(old), "old content\n");
    ::chmod(locked.c_str(), 0755);
  }
}

TEST(SubtitleCommandsRetime, ConvertsBetweenFormatsAndBack) {
  TemporaryDirectory dir;
  const std::string input = dir.write("round.srt", kTalk);
  ASSERT_EQ(runStrevio({"sub-convert", input, "-o", dir.file("round.vtt")}).exitCode, 0);
  ASSERT_EQ(runStrevio({"sub-convert", dir.file("round.vtt"), "-o", dir.file("back.srt")}).exitCode, 0);
  // Exact equality is possible because the sample already has the form the SRT writer gives:
  // numbers from 1, one blank line between cues and millisecond times.
  EXPECT_EQ(readFileOrEmpty(dir.file("back.srt")), kTalk);
  const auto info = runStrevio({"sub-info", dir.file("round.vtt")});
  // The name round.vtt has no language part, hence "und", and the last cue ends at 31 s.
  EXPECT_EQ(info.out, "round.vtt: 3 cue(s) [VTT, lang=und, span=31.0s]\n");
}

// ---------------------------------------------------------------------------------------------
// Payload records

TEST(SubtitlePayloads, RoundTripAndStrictDecoding) {
  SubtitleInfoPayload info{true, "/a/b.srt", "srt", "en", 3, 1.5, "b.srt: ..."};
  EXPECT_EQ(SubtitleInfoPayload::fromJson(info.toJson()), info);
  RetimePayload retime{true, "/a/in.srt", "/a/out.vtt", "vtt", 4, 3, -0.5, true, "Wrote ..."};
  EXPECT_EQ(RetimePayload::fromJson(retime.toJson()), retime);
  // Each key is erased from a copy while the loop walks the untouched original, so the iteration
  // stays valid and exactly one key is missing at a time.
  const nlohmann::json retimeJson = retime.toJson();
  for (const auto& key : retimeJson.items()) {
    nlohmann::json missing = retimeJson;
    missing.erase(key.key());
    EXPECT_THROW(RetimePayload::fromJson(missing), platform::JsonDecodingError) << key.key();
  }
  const nlohmann::json infoJson = info.toJson();
  for (const auto& key : infoJson.items()) {
    nlohmann::json missing = infoJson;
    missing.erase(key.key());
    EXPECT_THROW(SubtitleInfoPayload::fromJson(missing), platform::JsonDecodingError) << key.key();
  }
  nlohmann::json wrongType = info.toJson();
  // A number written as a string is refused and not converted.
  wrongType["cueCount"] = "3";
  EXPECT_THROW(SubtitleInfoPayload::fromJson(wrongType), platform::JsonDecodingError);
}

// ---------------------------------------------------------------------------------------------
// What the output path names: the input itself, a link, a FIFO, a private file, leftovers.

std::vector<std::string> namesIn(const std::string& folder) {
  // The iterator gives entries in no fixed order, so they are sorted to make whole lists
  // comparable. Names that begin with a dot are included, which lets callers notice temporary
  // files left behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SubtitleCommandsRetime, RefusesAnOutputThatIsItsInput) {
  TemporaryDirectory dir;
  const std::string input = dir.write("talk.srt", kTalk);
  // A hard link is the same file under another name, so comparing paths cannot reveal it; the
  // identity of the file has to be compared.
  ASSERT_EQ(::link(input.c_str(), dir.file("hard.srt").c_str()), 0);
  std::filesystem::create_symlink("talk.srt", dir.file("soft.srt"));
  // Taken before any run. Comparing it again after each refusal shows that nothing was added, not
  // even a temporary file or the "sub" folder that one row mentions.
  const std::vector<std::string> before = namesIn(dir.path());
  struct Row {
    std::string input;
    std::string output;
    std::string outputName;
  };
  // The message uses the last part of the path after it is simplified, so sub/../talk.srt is
  // reported as talk.srt. The last row swaps the roles: the input is the link and the output is
  // the file it points to.
  const Row rows[] = {
      {input, input, "talk.srt"},
      {input, dir.file("sub/../talk.srt"), "talk.srt"},  // the same path spelled otherwise
      {input, dir.file("hard.srt"), "hard.srt"},
      {input, dir.file("soft.srt"), "soft.srt"},
      {dir.file("soft.srt"), input, "talk.srt"},
  };
  for (const Row& row : rows) {
    const std::string message = "The output '" + row.outputName + "' is the input file; choose another --out path.";
    // The offset would change the content if the command ran, so the unchanged text checked below
    // really shows that nothing was written.
    const auto text = runStrevio({"sub-retime", row.input, "--out", row.output, "--offset", "5"});
    EXPECT_EQ(text.exitCode, 1) << row.output;
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "Error: " + message + "\n");
    const auto json = runStrevio({"sub-convert", row.input, "-o", row.output, "--json"});
    EXPECT_EQ(json.exitCode, 1) << row.output;
    EXPECT_EQ(json.out, "{\"error\":\"" + message + "\",\"ok\":false,\"summary\":\"" + message + "\"}\n");
    EXPECT_EQ(readFileOrEmpty(input), kTalk);
    EXPECT_EQ(namesIn(dir.path()), before);
  }
  // A file that yields no cues is refused just the same rather than emptied.
  const std::string video = dir.write("movie.srt", std::string("\x00\x00\x00\x18" "ftypmp42", 12));
  const auto noCues = runStrevio({"sub-retime", video, "--out", video});
  EXPECT_EQ(noCues.exitCode, 1);
  EXPECT_EQ(readFileOrEmpty(video).size(), 12u);
}

TEST(SubtitleCommandsRetime, OutputThroughALinkOntoAFifoAndOverAPrivateFile) {
  TemporaryDirectory dir;
  const std::string input = dir.write("talk.srt", kTalk);
  // The first cue of the sample, moved by one second from 10 to 11. The tests below compare only
  // the beginning of the file with it.
  const std::string expected = "1\n00:00:11,000 --> 00:00:13,000\n[MUSIC PLAYING]\n\n";

  // A symbolic link: the file it names gets the result and the link stays.
  const std::string real = dir.write("shared/real.srt", "old\n");
  // The target is relative, so it is resolved from the folder that holds the link and not from the
  // working folder.
  std::filesystem::create_symlink("shared/real.srt", dir.file("link.srt"));
  const auto linked = runStrevio({"sub-retime", input, "--out", dir.file("link.srt"), "--offset", "1"});
  EXPECT_EQ(linked.exitCode, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.srt")));
  EXPECT_TRUE(readFileOrEmpty(real).starts_with(expected)) << readFileOrEmpty(real);
  // The folder of the real file holds nothing else, so no temporary file was left beside it.
  EXPECT_EQ(namesIn(dir.file("shared")), std::vector<std::string>{"real.srt"});

  // A FIFO is refused at once (no reader is waited for) and stays a FIFO.
  const std::string fifo = dir.file("pipe.srt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (bool json : {false, true}) {
    // Opening a FIFO for writing normally waits until something opens it for reading. Nothing does
    // so here, and the command would hang if it simply opened the path.
    std::vector<std::string> arguments = {"sub-retime", input, "--out", fifo};
    if (json) arguments.push_back("--json");
    const auto refused = runStrevio(arguments);
    EXPECT_EQ(refused.exitCode, 1);
    const std::string message = "The file 'pipe.srt' couldn't be written: Not a regular file";
    if (json) {
      EXPECT_EQ(refused.out, "{\"error\":\"" + message + "\",\"ok\":false,\"summary\":\"" + message + "\"}\n");
    } else {
      EXPECT_EQ(refused.err, "Error: " + message + "\n");
    }
    struct stat info {};
    // lstat looks at the name itself, so this would also notice if the FIFO had been replaced by a
    // link or a regular file.
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }

  // A private file stays private.
  const std::string secret = dir.write("private.srt", "old\n");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const auto kept = runStrevio({"sub-retime", input, "--out", secret, "--offset", "1"});
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_TRUE(readFileOrEmpty(secret).starts_with(expected));
  struct stat info {};
  ASSERT_EQ(::stat(secret.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits, including the special ones. The
  // result must be 0600 as before, not the default mode of a newly created file.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(SubtitleCommandsRetime, RemovesItsOwnLeftoverTemporariesAndKeepsOtherPrograms) {
  TemporaryDirectory dir;
  const std::string input = dir.write("talk.srt", kTalk);
  // Three files that look like leftovers. The first has another naming scheme, the second has the
  // program's own name pattern and is made old below, and the third has that pattern but a current
  // time, so it may belong to a writer still at work.
  const std::string foreign = dir.write("out/.Big.Movie.2024.mkv.00000000deadbeef.tmp", "another program's");
  const std::string leftover = dir.write("out/.strevio-00112233445566ff.tmp", "partial");
  const std::string fresh = dir.write("out/.strevio-ffeeddccbbaa9988.tmp", "another writer's");
  // Two days back: 2 × 24 × 60 × 60 = 172800 seconds before now. utimes takes a pair, the access
  // time and then the modification time, and both are set to this.
  const timeval then{::time(nullptr) - 2 * 24 * 60 * 60, 0};
  const timeval times[2] = {then, then};
  ASSERT_EQ(::utimes(foreign.c_str(), times), 0);
  ASSERT_EQ(::utimes(leftover.c_str(), times), 0);
  const auto result = runStrevio({"sub-retime", input, "--out", dir.file("out/talk-synced.srt")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Only the file with both the own name pattern and the old time is gone. Neither the age of the
  // foreign file nor the pattern of the fresh one is enough by itself.
  EXPECT_EQ(namesIn(dir.file("out")), (std::vector<std::string>{".Big.Movie.2024.mkv.00000000deadbeef.tmp",
                                                                ".strevio-ffeeddccbbaa9988.tmp", "talk-synced.srt"}));
}

TEST(SubtitleCommandsRetime, WritesAnOutputNameOf255Bytes) {
  TemporaryDirectory dir;
  const std::string input = dir.write("talk.srt", kTalk);
  // 251 letters and the 4 of ".srt" make 255 bytes, the usual limit for one name on Linux file
  // systems. A temporary name made by adding to the output name would exceed it, so it has to be
  // formed independently.
  const std::string name = std::string(251, 'x') + ".srt";
  const auto result = runStrevio({"sub-retime", input, "--out", dir.file(name)});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Wrote 3 cue(s) (SRT, offset=0.0s, stripSDH=false) -> " + name + "\n");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"talk.srt", name}));
}

TEST(SubtitleCommandsRetime, AFailedWriteRemovesTheFoldersItCreated) {
  TemporaryDirectory dir;
  const std::string input = dir.write("talk.srt", kTalk);
  // The folders can be made; the name in them is longer than any file system allows.
  const std::string output = dir.file("new/deeper/" + std::string(300, 'n') + ".srt");
  for (bool json : {false, true}) {
    std::vector<std::string> arguments = {"sub-retime", input, "--out", output};
    if (json) arguments.push_back("--json");
    const auto result = runStrevio(arguments);
    EXPECT_EQ(result.exitCode, 1);
    // The reason appears in the JSON object or on standard error depending on the mode, so the
    // stream to search is chosen to match.
    EXPECT_NE((json ? result.out : result.err).find("File name too long"), std::string::npos) << result.out
                                                                                                 << result.err;
    // Both "new" and "new/deeper" must be gone after each run, not just the inner one. This also
    // gives the second pass the same starting point as the first.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"talk.srt"});
  }
}

// ---------------------------------------------------------------------------------------------
// Names that are not UTF-8, and names carrying terminal controls.

TEST(SubtitleCommandsEndToEnd, JsonModeTakesNamesThatAreNotUTF8) {
  TemporaryDirectory dir;
  // \xE9 is é in Latin-1 but is not valid UTF-8 in this place. File names on Linux are plain
  // bytes, so such a name can exist.
  const std::string input = dir.write("caf\xE9.fr.srt", kTalk);
  const std::string output = dir.file("d\xE9j\xE0/caf\xE9-synced.srt");

  const auto info = runStrevio({"sub-info", input, "--json"});
  ASSERT_EQ(info.exitCode, 0) << info.out << info.err;
  const auto infoPayload = SubtitleInfoPayload::fromJson(parseJsonLine(info));
  // JSON text has to be UTF-8, so each invalid byte is shown as one U+FFFD. The language part
  // ".fr" and the rest of the name are kept.
  EXPECT_EQ(infoPayload.path, dir.file("caf\uFFFD.fr.srt"));
  EXPECT_EQ(infoPayload.cueCount, 3);
  EXPECT_TRUE(infoPayload.summary.starts_with("caf\uFFFD.fr.srt: 3 cue(s)")) << infoPayload.summary;

  const auto retime = runStrevio({"sub-retime", input, "--out", output, "--json"});
  ASSERT_EQ(retime.exitCode, 0) << retime.out << retime.err;
  const auto retimePayload = RetimePayload::fromJson(parseJsonLine(retime));
  EXPECT_EQ(retimePayload.inputPath, dir.file("caf\uFFFD.fr.srt"));
  EXPECT_EQ(retimePayload.outputPath, dir.file("d\uFFFDj\uFFFD/caf\uFFFD-synced.srt"));
  EXPECT_EQ(retimePayload.summary, "Wrote 3 cue(s) (SRT, offset=0.0s, stripSDH=false) -> caf\uFFFD-synced.srt");
  EXPECT_EQ(retime.err, "");
  // The output is found under its original bytes: the replacement affects what is reported and not
  // the name used on disk.
  EXPECT_FALSE(readFileOrEmpty(output).empty());

  // Text mode shows the name as it is.
  EXPECT_TRUE(runStrevio({"sub-info", input}).out.starts_with("caf\xE9.fr.srt: 3 cue(s)"));
}

TEST(SubtitleCommandsEndToEnd, TextModeShowsNoTerminalControlsOfAFileName) {
  TemporaryDirectory dir;
  // The name holds two escape characters, a bell and a newline. Shown raw, they could change the
  // window title, clear the screen and start a line that looks like a report of the program.
  const std::string name = "a\x1B]0;pwned\x07\x1B[2J\nWrote 0 cue(s).srt";
  const std::string input = dir.write(name, kTalk);
  // Each of the four control characters becomes one U+FFFD, and the printable rest of the
  // sequences stays as harmless text.
  const std::string shownName = "a\uFFFD]0;pwned\uFFFD\uFFFD[2J\uFFFDWrote 0 cue(s).srt";
  const auto info = runStrevio({"sub-info", input});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(info.out, shownName + ": 3 cue(s) [SRT, lang=und, span=31.0s]\n");

  // \x9B lies in the range 80 to 9F, which some terminals treat as controls, so it is replaced in
  // text mode. The byte E9 in the test above lies outside that range and is shown as it is.
  const std::string output = dir.file("\x1B[31mred\x9B.srt");
  const auto retime = runStrevio({"sub-retime", input, "--out", output});
  EXPECT_EQ(retime.exitCode, 0) << retime.err;
  EXPECT_EQ(retime.out, "Wrote 3 cue(s) (SRT, offset=0.0s, stripSDH=false) -> \uFFFD[31mred\uFFFD.srt\n");

  // Errors name files too.
  const auto missing = runStrevio({"sub-info", dir.file("gone\x1B[H.srt")});
  EXPECT_EQ(missing.err, "Error: The file 'gone\uFFFD[H.srt' couldn't be read: No such file or directory\n");

  // JSON mode escapes the controls and keeps them.
  const auto json = runStrevio({"sub-info", input, "--json"});
  // The decoded path equals the input exactly, so a script can still open the file, while the raw
  // output holds no escape character because JSON writes controls as escapes.
  EXPECT_EQ(SubtitleInfoPayload::fromJson(parseJsonLine(json)).path, input);
  EXPECT_EQ(json.out.find('\x1B'), std::string::npos);
}

}  // namespace
}  // namespace strevio
