/*
 * Runs the strevio executable on generated media samples and broken files, then compares its exit
 * code, standard output and standard error with the expected text. The exit codes told apart here
 * are 0 for success, 1 for a file that could not be probed and 2 for wrong usage. In text mode
 * errors go to standard error; with --json they go to standard output as one object. The last
 * formatting tests call probeSummary and probeText directly on a report built by hand. Sizes and
 * bitrates are worked out from the sample on disk, so they hold whatever size the encoder gives
 * it.
 */
#include "StrevioCLI/ProbeCommand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/Json/JsonReader.h"
#include "StrevioCLI/ProbePayload.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using strevio::test::ProcessOutput;
using strevio::test::runStrevio;
using strevio::test::SampleMedia;
using strevio::test::TemporaryDirectory;

const std::string kTimes = "\u00d7";
const std::string kDot = " \u00b7 ";

int64_t fileSize(const std::string& path) { return static_cast<int64_t>(test::readFileOrEmpty(path).size()); }

// Bits per second over 1000, rounded to a tenth by scaling up and down again. 12345 bytes in 2
// seconds are 49.38, which scales to 493.8, rounds to 494 and prints as "49.4 kbps". The seconds
// must not be zero.
std::string rateLine(const std::string& path, double seconds) {
  double kbps = std::round(double(fileSize(path)) * 8 / seconds / 1000 * 10) / 10;
  return fmt::format("  Rate:  {:.1f} kbps\n", kbps);
}

// Only the child process gets this working directory; the test's own stays as it is, so relative
// arguments can be tried without disturbing other tests.
test::RunOptions inFolder(const std::string& folder) {
  test::RunOptions options;
  options.workingDirectory = folder;
  return options;
}

// The printed duration has one decimal, too coarse to work out a bitrate from, so the value from
// ffprobe is preferred and the fallback serves when there is none.
double containerSeconds(const std::string& path, double fallback) {
  return test::ffprobeDuration(path).value_or(fallback);
}

TEST(ProbeCommand, PrintsTheSummaryAndTheDetailLines) {
  struct Case {
    SampleMedia sample;
    std::string picture;
    std::string duration;
    std::string counts;
    std::string details;  // Codec and FPS lines
  };
  // The rate line is not part of a row, since it depends on the file's size. The rotated sample
  // expects its width and height swapped against the others, and the film-rate one keeps three
  // decimals.
  const Case cases[] = {
      {SampleMedia::videoWithAudioMP4, "320" + kTimes + "240", "2.0s", "video=1, audio=1, sub=0",
       "  Codec: avc1\n  FPS:   25.0\n"},
      {SampleMedia::videoWithAudioMKV, "320" + kTimes + "240", "2.0s", "video=1, audio=1, sub=0",
       "  Codec: avc1\n  FPS:   25.0\n"},
      // Audio only: no picture, no codec or frame-rate line.
      {SampleMedia::audioOnlyM4A, "audio-only", "3.0s", "video=0, audio=1, sub=0", ""},
      {SampleMedia::rotatedMP4, "240" + kTimes + "320", "2.0s", "video=1, audio=1, sub=0",
       "  Codec: avc1\n  FPS:   25.0\n"},
      {SampleMedia::filmRateMP4, "320" + kTimes + "240", "2.0s", "video=1, audio=0, sub=0",
       "  Codec: avc1\n  FPS:   23.976\n"},
      {SampleMedia::hdrHevcMP4, "320" + kTimes + "240 HDR", "1.0s", "video=1, audio=0, sub=0",
       "  Codec: hev1\n  FPS:   25.0\n"},
      {SampleMedia::subtitlesMKV, "320" + kTimes + "240", "2.0s", "video=1, audio=1, sub=3",
       "  Codec: avc1\n  FPS:   25.0\n"},
  };
  // Without ffmpeg the whole test is skipped. With it, a sample that cannot be made counts as a
  // failure, and the loop goes on so that the other rows are still checked.
  if (!test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed: none of the samples can be made";
  for (const Case& c : cases) {
    SCOPED_TRACE(test::sampleFileName(c.sample));
    auto path = test::sampleMedia(c.sample);
    if (!path) {
      ADD_FAILURE() << "ffmpeg is installed but could not make this sample";
      continue;
    }
    ProcessOutput result = runStrevio({"probe", *path});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // std::stod reads the number at the start and stops at the "s", so "2.0s" gives a fallback of
    // 2.0.
    double seconds = containerSeconds(*path, std::stod(c.duration));
    EXPECT_EQ(result.out, test::sampleFileName(c.sample) + ": " + c.picture + kDot + c.duration + kDot + c.counts +
                              "\n" + c.details + rateLine(*path, seconds));
  }
}

TEST(ProbeCommand, PrintsOneJsonLineWithOkReportAndSummary) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::videoWithAudioMP4);
  ProcessOutput result = runStrevio({"probe", path, "--json"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  // Needed before the next check: for empty output find() gives npos and size() - 1 wraps round to
  // the same value, so the comparison would pass.
  ASSERT_FALSE(result.out.empty());
  // The first newline is also the last character, which makes the output exactly one line.
  EXPECT_EQ(result.out.find('\n'), result.out.size() - 1);

  // The same formula as rateLine, with the 2 seconds that the report is expected to state for this
  // sample.
  double kbps = std::round(double(fileSize(path)) * 8 / 2 / 1000 * 10) / 10;
  std::string escapedPath;
  // The JSON output writes each slash as "\/", so "/tmp/a" is expected as "\/tmp\/a".
  for (char ch : path) escapedPath += ch == '/' ? std::string("\\/") : std::string(1, ch);
  // The comparison is on the text, so key order and number form count too: keys stand in
  // alphabetical order, and whole values such as 2 and 25 have no fraction. Doubled braces are
  // fmt's way to write one brace.
  std::string expected = fmt::format(
      R"({{"ok":true,"report":{{"audioChannelCount":2,"audioSampleRateHz":48000,"audioTrackCount":1,)"
      R"("durationSeconds":2,"estimatedBitrateKbps":{},"fileName":"video-audio.mp4","fileSizeBytes":{},"height":240,)"
      R"("isHDR":false,"nominalFrameRate":25,"path":"{}","subtitleTrackCount":0,"videoCodecFourCC":"avc1",)"
      R"("videoTrackCount":1,"width":320}},"summary":"video-audio.mp4: 320{}240{}2.0s{}video=1, audio=1, sub=0"}})"
      "\n",
      kbps, fileSize(path), escapedPath, kTimes, kDot, kDot);
  EXPECT_EQ(result.out, expected);

  // Reading the line back shows that the escaped path and the fractional bitrate return unchanged;
  // the bitrate is compared exactly, without a tolerance.
  auto value = platform::JsonReader::parse(result.out);
  ASSERT_TRUE(value.has_value());
  ProbePayload payload = ProbePayload::fromJson(*value);
  EXPECT_TRUE(payload.ok);
  EXPECT_EQ(payload.report.path, path);
  EXPECT_EQ(payload.report.estimatedBitrateKbps, kbps);
}

TEST(ProbeCommand, LeavesAbsentFieldsOutOfTheJson) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::audioOnlyM4A);
  ProcessOutput result = runStrevio({"--json", "info", path});
  // "--json" first is the command word; it names no command.
  EXPECT_EQ(result.exitCode, 2);

  result = runStrevio({"info", "--json", path});
  EXPECT_EQ(result.exitCode, 0);
  auto value = platform::JsonReader::parse(result.out);
  ASSERT_TRUE(value.has_value()) << result.out;
  const nlohmann::json& report = (*value)["report"];
  // contains() is used because report is const: operator[] with a key that a const object lacks is
  // undefined behaviour.
  for (const char* key : {"width", "height", "nominalFrameRate", "videoCodecFourCC"}) {
    EXPECT_FALSE(report.contains(key)) << key;
  }
  // A false flag is written out; only values that do not exist are dropped.
  EXPECT_EQ(report["isHDR"], false);
  EXPECT_EQ(report["audioSampleRateHz"], 44100);
  EXPECT_EQ((*value)["summary"], "audio-only.m4a: audio-only" + kDot + "3.0s" + kDot + "video=0, audio=1, sub=0");
}

TEST(ProbeCommand, TakesTheCommandWordInAnyCaseAndTheFirstPositional) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::videoOnlyMP4);
  std::string expectedStart = "video-only.mp4: 320" + kTimes + "240" + kDot + "2.0s" + kDot;
  // The command word may be in any case, but "--JSON" in capitals does not switch to JSON: the
  // text summary is still expected. The third row has an option before the file and a second path
  // after it, and neither may be taken for the file to probe.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"PROBE", path},
                                                    {"Info", path},
                                                    {"probe", "--verbose", path, "/second/ignored.mp4"},
                                                    {"probe", path, "--JSON"}}) {
    ProcessOutput result = runStrevio(arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments[0];
    // With a start position of 0, rfind can match only at the beginning, which makes it a prefix
    // test.
    EXPECT_EQ(result.out.rfind(expectedStart, 0), 0u) << result.out;
  }
}

TEST(ProbeCommand, ResolvesTheArgumentByThePathRule) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::videoOnlyMP4);
  std::filesystem::path file(path);
  std::string folder = file.parent_path().string();
  // Nothing here creates a folder x, so "x/.." has to be folded away in the path's text before the
  // file is opened. The report must then name the plain absolute path.
  ProcessOutput result = runStrevio({"probe", "--json", "./x/../" + file.filename().string()}, inFolder(folder));
  EXPECT_EQ(result.exitCode, 0) << result.out;
  auto value = platform::JsonReader::parse(result.out);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["report"]["path"], path);

  TemporaryDirectory home;
  std::filesystem::create_directories(home.path() + "/Movies");
  std::filesystem::copy_file(path, home.path() + "/Movies/clip.mp4");
  test::RunOptions withHome;
  // HOME is set for the child only, so "~/Movies/clip.mp4" must lead to the temporary folder and
  // not to the home of whoever runs the tests.
  withHome.environment["HOME"] = home.path();
  result = runStrevio({"probe", "--json", "~/Movies/clip.mp4"}, withHome);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  value = platform::JsonReader::parse(result.out);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["report"]["path"], home.path() + "/Movies/clip.mp4");
}

TEST(ProbeCommand, WritesAFileNameThatIsNoUTF8AsValidJson) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::videoOnlyMP4);
  TemporaryDirectory folder;
  // A lone 0xE9 is an accented e in Latin-1 but not valid UTF-8. Linux allows it in a file name,
  // while JSON text cannot carry it, so U+FFFD stands in its place there.
  std::string latin1 = folder.file("caf\xe9.mp4");
  std::filesystem::copy_file(path, latin1);
  ProcessOutput result = runStrevio({"probe", "--json", latin1});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  auto value = platform::JsonReader::parse(result.out);
  ASSERT_TRUE(value.has_value()) << result.out;
  EXPECT_EQ((*value)["report"]["fileName"], "caf\ufffd.mp4");
  EXPECT_EQ((*value)["summary"].get<std::string>().rfind("caf\ufffd.mp4: 320", 0), 0u);

  // Text mode gives the same byte back as it is, without a replacement.
  result = runStrevio({"probe", latin1});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.rfind("caf\xe9.mp4: 320", 0), 0u);
}

TEST(ProbeCommand, WithoutAFileShowsItsUsage) {
  // The "-x" row shows that a word with a leading dash is not taken for the file. The usage text
  // names probe even when the command was info.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"probe"}, {"probe", "--json"}, {"info", "-x"}}) {
    // The size is tested first because the first row has no second argument to look at.
    bool json = arguments.size() > 1 && arguments[1] == "--json";
    ProcessOutput result = runStrevio(arguments);
    EXPECT_EQ(result.exitCode, 2);
    if (json) {
      EXPECT_EQ(result.out, R"({"error":"Usage: strevio probe <media-file> [--json]","ok":false,)"
                            R"("summary":"Usage: strevio probe <media-file> [--json]"})"
                            "\n");
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "Error: Usage: strevio probe <media-file> [--json]\n");
    }
  }
}

TEST(ProbeCommand, ReportsAMissingFileByItsStandardizedPath) {
  TemporaryDirectory folder;
  ProcessOutput result = runStrevio({"probe", "a/./b/../missing.mp4"}, inFolder(folder.path()));
  // The argument is relative, so the message has the child's real working directory in front, with
  // links resolved; canonical() gives the same form. Neither a nor b exists: "a/./b/.." is folded
  // by text alone, leaving "a/missing.mp4".
  std::string resolved = std::filesystem::canonical(folder.path()).string() + "/a/missing.mp4";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: Media file not found at '" + resolved + "'.\n");

  // An absolute argument is expected as it was given, so no canonical() is applied here.
  result = runStrevio({"probe", folder.path() + "/missing.mp4", "--json"});
  std::string escaped;
  for (char ch : folder.path() + "/missing.mp4") escaped += ch == '/' ? std::string("\\/") : std::string(1, ch);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "{\"error\":\"Media file not found at '" + escaped + "'.\",\"ok\":false,\"summary\":\"" +
                            "Media file not found at '" + escaped + "'.\"}\n");
}

TEST(ProbeCommand, ALoopOfLinksIsNamedAsTheCauseNotAsAMissingFile) {
  TemporaryDirectory folder;
  const std::string loop = folder.file("loop.mkv");
  // The link's target is its own name, taken relative to its folder, so following it never ends
  // and the system reports ELOOP. The file does have a directory entry, so "not found" would
  // mislead.
  std::filesystem::create_symlink("loop.mkv", loop);
  ProcessOutput result = runStrevio({"probe", loop});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: The file 'loop.mkv' couldn't be opened as media: Too many levels of symbolic links\n");
}

TEST(ProbeCommand, FailsOnFilesItCannotInspectWithoutFFmpegNoise) {
  TemporaryDirectory folder;
  std::string fifo = folder.file("pipe.mkv");
  // Opening a FIFO for reading normally blocks until a writer comes. As no writer exists here, a
  // program that simply opened it would hang instead of giving the message below.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(folder.file("Videos.mp4"));
  struct Case {
    std::string path;
    std::string message;
  };
  // The first two rows have media extensions but are not regular files, and the third is plain
  // text named .mp4, so the name alone must not decide. The playlist is refused for its format,
  // since its entries lead outside the file.
  std::vector<Case> cases = {
      {folder.file("Videos.mp4"), "The file 'Videos.mp4' couldn't be opened as media: Is a directory"},
      {fifo, "The file 'pipe.mkv' couldn't be opened as media: Not a regular file"},
      {folder.write("notes.mp4", "Shopping list: milk, eggs.\n"),
       "The file 'notes.mp4' couldn't be opened as media: Invalid data found when processing input (moov atom not "
       "found)"},
      {folder.write("live.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nhttp://127.0.0.1:9/seg.ts\n"),
       "The file 'live.m3u8' couldn't be opened as media: its format (hls) refers to other files or addresses and is "
       "not inspected"},
  };
  // Subtitle files and pictures are no media, even where FFmpeg could read them.
  cases.push_back({folder.write("talk.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n"),
                   "The file 'talk.srt' couldn't be opened as media: its format (srt) is not an audio or video "
                   "container"});
  cases.push_back({folder.write("cues.webvtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\n"),
                   "The file 'cues.webvtt' couldn't be opened as media: its format (webvtt) is not an audio or video "
                   "container"});
  // The rows made with ffmpeg fail when it is installed but cannot make them, and say so when it is missing.
  if (test::haveProgram("ffmpeg")) {
    // One frame of 16 by 16 pixels is enough, because the refusal rests on the format's name and
    // not on the content.
    std::string picture = folder.file("x.png");
    EXPECT_TRUE(test::runFFmpeg({"-f", "lavfi", "-i", "color=blue:size=16x16", "-frames:v", "1", picture}));
    cases.push_back({picture,
                     "The file 'x.png' couldn't be opened as media: its format (png_pipe) is not an audio or video "
                     "container"});
    // This is checked with EXPECT and a plain if, so the rows already collected still run when the
    // sample cannot be made.
    auto truncated = test::sampleMedia(SampleMedia::truncatedMP4);
    EXPECT_TRUE(truncated.has_value()) << "ffmpeg could not make the truncated sample";
    if (truncated) {
      cases.push_back({*truncated,
                       "The file 'truncated.mp4' couldn't be opened as media: Invalid data found when processing "
                       "input (moov atom not found)"});
    }
  } else {
    std::cout << "[  NOTE    ] ffmpeg is not installed: the picture and truncated-MP4 rows are left out\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each file is probed twice, as text and as JSON, and both must carry the same message. The
    // exact match on standard error also catches stray log lines from FFmpeg.
    ProcessOutput result = runStrevio({"probe", c.path});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: " + c.message + "\n");

    result = runStrevio({"probe", "--json", c.path});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "");
    auto value = platform::JsonReader::parse(result.out);
    ASSERT_TRUE(value.has_value()) << result.out;
    // The whole object is compared, so an unexpected extra key fails as well.
    EXPECT_EQ(*value, (nlohmann::json{{"ok", false}, {"error", c.message}, {"summary", c.message}}));
  }
}

// A copy of the executable in a folder of its own has no media module beside it: a broken installation.
// An AVI file needs the module; an MP4 file's headers are read without it, with the same result.
TEST(ProbeCommand, WithoutTheMediaModuleOnlyWhatNeedsItFails) {
  STREVIO_SAMPLE_OR_SKIP(mp4, SampleMedia::videoWithAudioMP4);
  TemporaryDirectory folder;
  const std::string path = folder.file("clip.avi");
  if (!test::runFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=0.5", "-c:v", "mpeg4", path})) {
    GTEST_SKIP() << "ffmpeg cannot make an AVI file here";
  }
  // The copy sits in a bin folder because one of the places searched is found relative to it: for
  // bin/strevio these are bin/strevio-media.so and lib/strevio/strevio-media.so under the same
  // parent. Neither file is created here.
  const std::string lonely = folder.file("bin/strevio");
  std::filesystem::create_directories(folder.file("bin"));
  std::filesystem::copy_file(test::strevioBinary(), lonely);
  const std::string cause = "The file '" + std::filesystem::path(path).filename().string() +
                            "' couldn't be opened as media: the media module strevio-media.so "
                            "is missing (looked for " +
                            folder.file("bin/strevio-media.so") + ", " + folder.file("lib/strevio/strevio-media.so") +
                            ")";

  ProcessOutput probed = test::runProgram(lonely, {"probe", path});
  EXPECT_EQ(probed.exitCode, 1);
  EXPECT_EQ(probed.out, "");
  EXPECT_EQ(probed.err, "Error: " + cause + "\n");

  // The lonely copy must give the very same bytes as the complete program, so reading the headers
  // without the module may not lose or change a field.
  ProcessOutput native = test::runProgram(lonely, {"probe", "--json", mp4});
  EXPECT_EQ(native.exitCode, 0) << native.err;
  EXPECT_EQ(native.out, runStrevio({"probe", "--json", mp4}).out);

  ProcessOutput version = test::runProgram(lonely, {"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;

  // The doctor's probe of the MP4 needs no module either.
  test::ScopedHome home;
  // Without a media file, the check of the media layer fails, naming the files it looked for.
  ProcessOutput untargeted = test::runProgram(lonely, {"doctor", "--json"});
  EXPECT_EQ(untargeted.exitCode, 1) << untargeted.out;
  const auto report = platform::JsonReader::parse(untargeted.out);
  ASSERT_TRUE(report.has_value()) << untargeted.out << untargeted.err;
  // The check is taken by position, so the order of the doctor's checks matters here; the id is
  // compared next to show that the right one was picked.
  const auto& helpers = report->at("checks").at(2);
  EXPECT_EQ(helpers.at("id"), "media-helpers");
  EXPECT_EQ(helpers.at("status"), "fail");
  // Only the start is compared, because what follows "ffmpeg=" depends on the machine.
  EXPECT_TRUE(helpers.at("detail").get<std::string>().starts_with(
      "Media layer unavailable: the media module strevio-media.so is missing (looked for " +
      folder.file("bin/strevio-media.so") + ", " + folder.file("lib/strevio/strevio-media.so") + ") \u00b7 ffmpeg="))
      << helpers.dump();

  ProcessOutput doctor = test::runProgram(lonely, {"doctor", mp4, "--json"});
  auto value = platform::JsonReader::parse(doctor.out);
  ASSERT_TRUE(value.has_value()) << doctor.out << doctor.err;
  // The exit code is left out of this part; what counts is that no check's detail reports the
  // media probe as unavailable.
  for (const auto& check : value->at("checks")) {
    EXPECT_EQ(check.at("detail").get<std::string>().find("Media probe unavailable"), std::string::npos)
        << check.dump();
  }
}

// A native probe opens the file and no library of FFmpeg's.
TEST(ProbeCommand, AnMP4IsProbedWithoutLoadingFFmpeg) {
  STREVIO_SAMPLE_OR_SKIP(mp4, SampleMedia::videoWithAudioMP4);
  test::RunOptions options;
  // With this setting the dynamic loader of glibc logs the library files it handles to standard
  // error. That output is searched for names, and is not expected to be empty as in other tests.
  options.environment = {{"LD_DEBUG", "files"}};
  ProcessOutput traced = runStrevio({"probe", mp4}, options);
  EXPECT_EQ(traced.exitCode, 0);
  EXPECT_EQ(traced.err.find("libavformat"), std::string::npos);
  EXPECT_EQ(traced.err.find("strevio-media"), std::string::npos);
  // Shows that a real probe took place, so the missing library names do not come from a run that
  // did nothing.
  EXPECT_NE(traced.out.find("Codec: avc1"), std::string::npos) << traced.out;
}

TEST(ProbeCommand, FormatsTheSummaryFromTheReport) {
  MediaFileProbeReport report;
  report.fileName = "movie.mkv";
  report.width = 3840;
  report.height = 2160;
  report.isHDR = true;
  // Long durations stay in seconds, with no hours or minutes: a little over two hours reads
  // "7265.2s".
  report.durationSeconds = 7265.2;
  report.videoTrackCount = 1;
  report.audioTrackCount = 2;
  report.subtitleTrackCount = 4;
  EXPECT_EQ(StrevioCLI::probeSummary(report),
            "movie.mkv: 3840" + kTimes + "2160 HDR" + kDot + "7265.2s" + kDot + "video=1, audio=2, sub=4");

  // No picture size but HDR still follows the picture text; durations are rounded to one decimal.
  report.width.reset();
  report.height.reset();
  // 0.04 is below half a tenth, so it prints as "0.0s" and the field stays in the line.
  report.durationSeconds = 0.04;
  EXPECT_EQ(StrevioCLI::probeSummary(report),
            "movie.mkv: audio-only HDR" + kDot + "0.0s" + kDot + "video=1, audio=2, sub=4");

  report.isHDR = false;
  // A code that is present but empty still gets its line, with nothing after the colon; only an
  // absent one leaves the line out, as the audio-only sample shows.
  report.videoCodecFourCC = "";
  report.nominalFrameRate = 23.976;
  report.estimatedBitrateKbps = 812;
  EXPECT_EQ(StrevioCLI::probeText(report),
            "movie.mkv: audio-only" + kDot + "0.0s" + kDot +
                "video=1, audio=2, sub=4\n  Codec: \n  FPS:   23.976\n  Rate:  812.0 kbps\n");
}

// A copy of the sample whose video sample entry carries the code instead of "avc1".
std::string withFourCC(const std::string& sample, const std::string& path, const std::string& code) {
  // Returns the path on success and an empty string when the sample has no matching entry or the
  // copy cannot be opened for writing.
  std::string bytes = test::readFileOrEmpty(sample);
  // The search starts from "stsd", the sample description box, because "avc1" can also stand among
  // the brands at the start of an MP4 file. Replacing that one would leave the codec as it was.
  const std::size_t stsd = bytes.find("stsd");
  const std::size_t entry = stsd == std::string::npos ? stsd : bytes.find("avc1", stsd);
  if (entry == std::string::npos) return "";
  // The code must be exactly four bytes long. A different length would shift the data behind it,
  // and the box sizes and offsets stored in the file would no longer fit.
  bytes.replace(entry, 4, code);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return "";
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  return path;
}

TEST(ProbeCommand, TextModeShowsNoTerminalControlsOfANameOrACode) {
  STREVIO_SAMPLE_OR_SKIP(sample, SampleMedia::videoOnlyMP4);
  TemporaryDirectory folder;
  // The name holds a sequence that sets a terminal's title, one that clears its screen, and a
  // newline. The code is a clear-screen sequence too, which happens to be four bytes long.
  const std::string path =
      withFourCC(sample, folder.file("\x1B]0;owned\x07\x1B[2J\nclip.mp4"), std::string("\x1B[2J", 4));
  ASSERT_FALSE(path.empty());
  const ProcessOutput text = runStrevio({"probe", path});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out.find('\x1B'), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\x07'), std::string::npos) << text.out;
  // Each control byte becomes one U+FFFD: the two escapes, the bell and the newline, four in all.
  // The printable characters around them stay, so the name can still be recognised.
  EXPECT_TRUE(text.out.starts_with("\uFFFD]0;owned\uFFFD\uFFFD[2J\uFFFDclip.mp4: 320" + kTimes + "240")) << text.out;
  EXPECT_NE(text.out.find("\n  Codec: \uFFFD[2J\n"), std::string::npos) << text.out;
  // Four lines, each a line of the report.
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 4) << text.out;

  // JSON mode gives the code as read, escaped.
  const ProcessOutput json = runStrevio({"probe", path, "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // The raw escape byte is absent from the output, yet parsing below brings it back, so a script
  // gets the exact name and code.
  EXPECT_EQ(json.out.find('\x1B'), std::string::npos);
  const auto payload = ProbePayload::fromJson(platform::JsonReader::parse(json.out).value_or(nlohmann::json()));
  EXPECT_EQ(payload.report.videoCodecFourCC, "\x1B[2J");
  EXPECT_EQ(payload.report.fileName, "\x1B]0;owned\x07\x1B[2J\nclip.mp4");
}

TEST(ProbeCommand, TextModeCodesShowPrintableAsciiOnly) {
  MediaFileProbeReport report;
  report.fileName = "a.mp4";
  struct Case {
    std::string code;
    std::string shown;
  };
  // The tab is replaced like other control characters, and so is 0x7F, which lies just above the
  // printable range. The last literal is split because "\x7Fc" would read as one longer hex
  // escape, and its length is given because the leading zero byte would otherwise end the string.
  const Case cases[] = {{"hvc1", "hvc1"},
                        {"a\tb", "a\uFFFDb"},
                        {std::string("\0\x1B\x7F"
                                     "c",
                                     4),
                         "\uFFFD\uFFFD\uFFFDc"}};
  for (const Case& c : cases) {
    report.videoCodecFourCC = c.code;
    const std::string text = StrevioCLI::probeText(report);
    EXPECT_NE(text.find("\n  Codec: " + c.shown + "\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace strevio
