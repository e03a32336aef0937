/*
 * Tests the strevio command line at two levels: word parsing, payload records and printJSON are
 * called in process, while the end-to-end tests start the built binary and look at its exit code
 * and streams. The exit code is 0 for success, 1 for work that failed and 2 for a command line
 * that could not be understood. In JSON mode an error goes to standard output as an object; in
 * text mode it goes to standard error. The bundle tests first lay out an app folder around a copy
 * of the binary, because the version is taken from the Info.plist there. The last tests point one
 * stream at /dev/full to see that a lost result is reported.
 */
#include "StrevioCLI/StrevioCLI.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "StrevioCLI/ErrorPayload.h"
#include "StrevioCLI/VersionPayload.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using strevio::test::runStrevio;
using strevio::test::TemporaryDirectory;
namespace fs = std::filesystem;

// Compared byte for byte with the program's output. The dash is spelled as its three UTF-8 bytes,
// so the expectation does not depend on how the compiler reads this source.
const std::string kUsage =
    "Strevio CLI (strevio) \xE2\x80\x94 Headless Media Probe, Subtitle Retimer & IPTV Playlist CLI\n"
    "\n"
    "USAGE:\n"
    "  strevio probe <media-file> [--json]\n"
    "  strevio sub-info <subtitle-file> [--json]\n"
    "  strevio sub-retime <in.srt|vtt|ass> [--out <path>] [--offset <sec>] [--from-fps <fps>] [--to-fps <fps>] "
    "[--strip-sdh] [--format srt|vtt] [--json]\n"
    "  strevio m3u-list <playlist.m3u> [--group <name>] [--json]\n"
    "  strevio doctor [media-or-sub] [--json]\n"
    "  strevio --version [--json]\n";

// Expected whenever no usable short version string is found: outside a bundle, with a broken
// Info.plist, or with one whose short version is absent or not a string.
const std::string kFallbackLine = "strevio v1.2.0 (120) (Veyra Headless Media & Subtitle CLI)\n";

TEST(StrevioCLICollectPositionals, SkipsOptionsAndTheirValues) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> expected;
  };
  // Just these two words take a value here. "--json" is not among them, so in the first case
  // "b.srt" after it stays positional; in the last case the two "--out" words take x and y, which
  // leaves z.
  const std::set<std::string> flags = {"--out", "--offset"};
  const std::vector<Case> cases = {
      {{"a.srt", "--json", "b.srt"}, {"a.srt", "b.srt"}},
      {{"--out", "-x.srt", "in.srt"}, {"in.srt"}},       // a value that begins with "-" is still consumed
      {{"in.srt", "--offset"}, {"in.srt"}},              // a value-taking option at the end simply ends the walk
      {{"--unknown", "in.srt"}, {"in.srt"}},             // unknown options take no value
      {{"-in.srt"}, {}},                                 // a word with "-" is never positional
      {{"--out", "x", "--out", "y", "z"}, {"z"}},
  };
  for (const auto& c : cases) EXPECT_EQ(StrevioCLI::collectPositionals(c.words, flags), c.expected);
}

TEST(StrevioCLIOptionValue, FirstOccurrenceWinsAndTheLastWordHasNoValue) {
  using V = std::optional<std::string>;
  // The word after the first match is the value whatever it looks like, so "-5" and even a second
  // "--out" are returned as values.
  EXPECT_EQ(StrevioCLI::optionValue("--out", {"--out", "a", "--out", "b"}), V("a"));
  EXPECT_EQ(StrevioCLI::optionValue("--out", {"--out", "-5"}), V("-5"));
  EXPECT_EQ(StrevioCLI::optionValue("--out", {"x", "--out"}), std::nullopt);
  EXPECT_EQ(StrevioCLI::optionValue("--out", {"--out", "--out", "b"}), V("--out"));
  // Later occurrences are not looked at when the first one is the last word.
  EXPECT_EQ(StrevioCLI::optionValue("--out", {"--out"}), std::nullopt);
  // Names are matched with their case, so "--OUT" is a different option.
  EXPECT_EQ(StrevioCLI::optionValue("--out", {"--OUT", "a"}), std::nullopt);
  EXPECT_EQ(StrevioCLI::optionValue("--out", {}), std::nullopt);
}

TEST(StrevioCLINumberValue, WholeWordFiniteNumbersOnly) {
  struct Case {
    const char* word;
    std::optional<double> expected;
  };
  // Empty braces mean that no number is expected. C's strtod on its own would skip the leading
  // blank, tab or newline and would accept nan and inf, so a bare call to it would not satisfy
  // these rows.
  const Case cases[] = {
      {"1.5", 1.5},   {"-2", -2.0},     {"+3", 3.0},           {"1e3", 1000.0},   {"23.976", 23.976},
      {".5", 0.5},    {"1.5s", {}},     {" 1.5", {}},          {"\t1", {}},       {"\n1", {}},
      {"1.5 ", {}},   {"", {}},         {"nan", {}},           {"inf", {}},       {"-infinity", {}},
      {"abc", {}},    {"1,5", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(StrevioCLI::numberValue(c.word), c.expected) << c.word;
}

TEST(StrevioCLIPayloads, ReadBackFromTheirJson) {
  // app and ok are left alone, so reading them back as "Strevio" and true also checks their
  // defaults.
  VersionPayload version;
  version.version = "2.0";
  version.build = "7";
  version.summary = "line";
  auto back = VersionPayload::fromJson(version.toJson());
  EXPECT_EQ(back.app, "Strevio");
  EXPECT_EQ(back.version, "2.0");
  EXPECT_EQ(back.build, "7");
  EXPECT_TRUE(back.ok);
  auto error = ErrorPayload::fromJson(ErrorPayload{false, "m", "m"}.toJson());
  EXPECT_EQ(error.error, "m");
  EXPECT_FALSE(error.ok);
  // The summary is missing here, and decoding must fail rather than leave it empty.
  EXPECT_ANY_THROW(ErrorPayload::fromJson(nlohmann::json{{"ok", false}, {"error", "m"}}));
}

TEST(StrevioCLIPrintJSON, UnencodablePayloadIsAFailureNotSilence) {
  // In this style the child runs the test program again from the start instead of going on from a
  // bare fork, so it does not depend on threads that exist in the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // JSON has no spelling for NaN, so this value cannot be written as a number.
  nlohmann::json payload = {{"ok", true}, {"value", std::numeric_limits<double>::quiet_NaN()}};
  // The empty pattern matches whatever is on standard error; the exit code alone decides.
  EXPECT_EXIT(StrevioCLI::printJSON(payload), testing::ExitedWithCode(1), "");
}

TEST(StrevioCLIEndToEnd, UsageWithoutArgumentsAndForHelpInAnyCase) {
  // The first entry is a run with no words at all. The last two show that --json does not change
  // the usage text, which stays plain.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"help"}, {"HELP"}, {"-h"}, {"--help"}, {"--help", "--json"}, {"HeLp", "--json"}}) {
    auto result = runStrevio(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.err, "");
  }
}

TEST(StrevioCLIEndToEnd, VersionOutsideABundleUsesTheFallback) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"-v"}, {"VERSION"}}) {
    auto result = runStrevio(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, kFallbackLine);
  }
  auto json = runStrevio({"version", "--json"});
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.out,
            R"J({"app":"Strevio","build":"120","ok":true,"summary":"strevio v1.2.0 (120) (Veyra Headless Media & Subtitle CLI)","version":"1.2.0"})J"
            "\n");
}

// Builds the smallest app folder the version lookup needs, with plistBody placed inside the
// top-level dict, and returns the path of the program in it. Call it once per temporary folder:
// copy_file without options fails when the target exists.
std::string writeBundle(const TemporaryDirectory& dir, const std::string& plistBody) {
  fs::create_directories(dir.file("Strevio.app/Contents/MacOS"));
  dir.write("Strevio.app/Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\"><dict>" +
                plistBody + "</dict></plist>\n");
  std::string exe = dir.file("Strevio.app/Contents/MacOS/strevio");
  fs::copy_file(test::strevioBinary(), exe);
  return exe;
}

TEST(StrevioCLIEndToEnd, VersionInsideABundleAndThroughASymlink) {
  TemporaryDirectory dir;
  std::string exe = writeBundle(dir,
                                "<key>CFBundleShortVersionString</key><string>3.4.5</string>"
                                "<key>CFBundleVersion</key><string>345</string>");
  auto direct = test::runProgram(exe, {"--version"});
  EXPECT_EQ(direct.out, "strevio v3.4.5 (345) (Veyra Headless Media & Subtitle CLI)\n");

  fs::create_directories(dir.file("bin"));
  // The link stands in bin, which has no Info.plist near it. Version 3.4.5 can appear only if the
  // link is followed to the copied program before the bundle is looked for.
  fs::create_symlink(exe, dir.file("bin/strevio"));
  auto linked = test::runProgram(dir.file("bin/strevio"), {"--version", "--json"});
  EXPECT_EQ(linked.exitCode, 0);
  EXPECT_EQ(linked.out,
            R"J({"app":"Strevio","build":"345","ok":true,"summary":"strevio v3.4.5 (345) (Veyra Headless Media & Subtitle CLI)","version":"3.4.5"})J"
            "\n");

  // A relative program path is taken against the working folder.
  test::RunOptions relative;
  relative.workingDirectory = dir.file("Strevio.app/Contents");
  // Joined to the working folder, this names Strevio.app/Contents/MacOS/strevio, the same copied
  // program.
  relative.argv0 = "MacOS/strevio";
  EXPECT_EQ(test::runProgram(exe, {"-v"}, relative).out,
            "strevio v3.4.5 (345) (Veyra Headless Media & Subtitle CLI)\n");
}

TEST(StrevioCLIEndToEnd, VersionWithIncompleteInfoPlist) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // The short version decides. If it is a string, a missing or non-string build becomes 1, as in
  // "v2.0 (1)". If it is missing or not a string, the whole fallback line is used and a build of
  // "9" is dropped with it.
  const std::vector<Case> cases = {
      {"<key>CFBundleShortVersionString</key><string>2.0</string>",
       "strevio v2.0 (1) (Veyra Headless Media & Subtitle CLI)\n"},
      {"<key>CFBundleShortVersionString</key><integer>2</integer><key>CFBundleVersion</key><string>9</string>",
       kFallbackLine},
      {"<key>CFBundleVersion</key><string>9</string>", kFallbackLine},
      {"<key>CFBundleShortVersionString</key><string>2.0</string><key>CFBundleVersion</key><integer>9</integer>",
       "strevio v2.0 (1) (Veyra Headless Media & Subtitle CLI)\n"},
  };
  for (const auto& c : cases) {
    TemporaryDirectory dir;
    std::string exe = writeBundle(dir, c.body);
    auto result = test::runProgram(exe, {"version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, c.expected) << c.body;
  }
  TemporaryDirectory broken;
  std::string exe = writeBundle(broken, "");
  // Replaces the valid file that writeBundle has just written, so the bundle layout is right and
  // only the content cannot be parsed.
  broken.write("Strevio.app/Contents/Info.plist", "not a property list");
  EXPECT_EQ(test::runProgram(exe, {"version"}).out, kFallbackLine);
}

TEST(StrevioCLIEndToEnd, UnknownCommandsInTextAndJsonMode) {
  // The command word is lowercased before it is looked up, which is why the message says 'frob'.
  auto text = runStrevio({"FROB", "x"});
  EXPECT_EQ(text.exitCode, 2);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, "Error: Unknown command 'frob'. Run `strevio --help`.\n");

  auto json = runStrevio({"frob", "--json"});
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out,
            "{\"error\":\"Unknown command 'frob'. Run `strevio --help`.\",\"ok\":false,"
            "\"summary\":\"Unknown command 'frob'. Run `strevio --help`.\"}\n");

  // The lone "--json" is the command word, so it is an unknown command reported as JSON.
  auto lone = runStrevio({"--json"});
  EXPECT_EQ(lone.exitCode, 2);
  EXPECT_EQ(lone.out,
            "{\"error\":\"Unknown command '--json'. Run `strevio --help`.\",\"ok\":false,"
            "\"summary\":\"Unknown command '--json'. Run `strevio --help`.\"}\n");

  // Options are exact: --JSON does not switch JSON mode on.
  auto upper = runStrevio({"frob", "--JSON"});
  EXPECT_EQ(upper.exitCode, 2);
  EXPECT_EQ(upper.out, "");
  EXPECT_EQ(upper.err, "Error: Unknown command 'frob'. Run `strevio --help`.\n");
}

TEST(StrevioCLIEndToEnd, SlashesAreEscapedInJsonErrors) {
  // Lowercasing and escaping both show: "a/b/C" becomes a/b/c, then each slash gets a backslash in
  // front of it in the JSON text.
  auto json = runStrevio({"a/b/C", "--json"});
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_EQ(json.out,
            "{\"error\":\"Unknown command 'a\\/b\\/c'. Run `strevio --help`.\",\"ok\":false,"
            "\"summary\":\"Unknown command 'a\\/b\\/c'. Run `strevio --help`.\"}\n");
}

// ---------------------------------------------------------------------------------------------
// A result that does not reach its destination is a failure.

// Runs strevio with standard output (or standard error) sent to /dev/full, which takes no byte.
strevio::test::ProcessOutput runIntoFullDevice(const std::vector<std::string>& arguments, int stream = 1) {
  // With sh -c, the word after the script becomes $0 and the rest "$@", so paths reach the program
  // without being split or expanded by the shell. For stream 2 the script ends in 2>/dev/full; the
  // blank before the number is needed for the shell to read it as a stream. exec replaces the
  // shell, so the exit code is the program's own.
  std::vector<std::string> words = {"-c", "exec \"$0\" \"$@\" " + std::to_string(stream) + ">/dev/full",
                                    strevio::test::strevioBinary()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return strevio::test::runProgram("/bin/sh", words);
}

// The system's text for a full device. It is expected on standard error in JSON mode too, since
// standard output is the stream that failed.
const std::string kWriteFailure = "Error: Could not write the result: No space left on device\n";

TEST(StrevioCLIEndToEnd, AFailedWriteOfTheResultFailsEveryCommandInBothModes) {
  strevio::test::ScopedHome home;
  TemporaryDirectory dir;
  const std::string subtitle = dir.write("talk.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
  const std::string playlist =
      dir.write("list.m3u", "#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nhttp://a.example/1.ts\n");
  // Far more than one stdio buffer: the failure comes in the middle of the output, not at the end.
  std::string big = "#EXTM3U\n";
  for (int i = 0; i < 5000; ++i) {
    big += "#EXTINF:-1 group-title=\"G\",Channel " + std::to_string(i) + "\nhttp://a.example/" + std::to_string(i) +
           ".ts\n";
  }
  const std::string bigPlaylist = dir.write("big.m3u", big);

  std::vector<std::vector<std::string>> commands = {
      {},
      {"help"},
      {"--version"},
      {"sub-info", subtitle},
      {"sub-retime", subtitle, "--out", dir.file("out.srt")},
      {"m3u-list", playlist},
      {"m3u-list", bigPlaylist},
      {"doctor"},
  };
  // Missing sample media is recorded as a failure and not as a skip, and the other commands are
  // still run.
  if (const auto media = strevio::test::sampleMedia(strevio::test::SampleMedia::videoOnlyMP4)) {
    commands.push_back({"probe", *media});
  } else {
    ADD_FAILURE() << "no sample media for probe: ffmpeg is needed";
  }
  for (const auto& command : commands) {
    for (bool json : {false, true}) {
      // A lone "--json" is a command word of its own.
      if (json && command.empty()) continue;
      std::vector<std::string> arguments = command;
      if (json) arguments.push_back("--json");
      const std::string name = testing::PrintToString(arguments);
      // Without the full device each succeeds.
      ASSERT_EQ(strevio::test::runProgram(strevio::test::strevioBinary(), arguments).exitCode, 0) << name;
      // For sub-retime the subtitle file itself still goes to the temporary folder; only its
      // report meets the full device, and that alone must turn the exit code into 1.
      const auto result = runIntoFullDevice(arguments);
      EXPECT_EQ(result.exitCode, 1) << name;
      EXPECT_EQ(result.err, kWriteFailure) << name;
    }
  }
}

TEST(StrevioCLIEndToEnd, AFailedWriteOfAnErrorKeepsItsExitCode) {
  TemporaryDirectory dir;
  // The error goes to standard error in text mode and to standard output in JSON mode.
  const auto text = runIntoFullDevice({"sub-info", dir.file("gone.srt")}, 2);
  // Standard error is the full stream here, so no message can arrive and the exit code is all
  // there is to check.
  EXPECT_EQ(text.exitCode, 1);
  const auto json = runIntoFullDevice({"sub-info", dir.file("gone.srt"), "--json"});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.err, kWriteFailure);
  // probe without a file is a usage error. The failed write adds its message on standard error but
  // does not turn exit code 2 into 1.
  const auto usage = runIntoFullDevice({"probe", "--json"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(usage.err, kWriteFailure);
  const auto unknown = runIntoFullDevice({"frob"}, 2);
  EXPECT_EQ(unknown.exitCode, 2);
}

}  // namespace
}  // namespace strevio
