/*
 * Runs the built command-line tool as a child process against data folders in temporary
 * directories and compares its whole output with text put together here. DoctorHome supplies a
 * filled library, heading and the line constants or helpers supply the expected report, and
 * expectDoctorRun takes one Expectation through text mode, JSON mode and the command aliases.
 * XDG_DATA_HOME points each child at its test folder, so the user's own library plays no part.
 * Other tests cover an absent, an unreadable and a stale library, the JSON form of DoctorPayload,
 * and file names with control characters.
 */
#include "StrevioCLI/DoctorCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Url/Url.h"
#include "StrevioCLI/DoctorPayload.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "StrevioCore/Services/MediaPlayerDoctorEngine.h"
#include "StrevioCore/Services/PlaybackLibrarySnapshot.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using test::ProcessOutput;
using test::runStrevio;
using test::SampleMedia;
using test::TemporaryDirectory;

const std::string kDot = " \u00b7 ";

// A data folder holding a library document: one remote stream and one local file in the playlist, one
// recent item, two TV channels and one resume position.
class DoctorHome {
 public:
  // Writes the document before a test can start the tool. The counts in libraryLine and in
  // expectDoctorRun repeat what is stored here, so an entry added or removed here has to be
  // changed there as well.
  DoctorHome() {
    // The file has to exist, because a local playlist item that is missing on disk turns the
    // library check into a warning. Its content is no media at all, and the check is still
    // expected to pass.
    const std::string media = root_.write("media/present.mp4", "not really media");
    PlaybackLibrarySnapshot snapshot;
    const auto present = platform::Url::fileURL(media);
    const auto remote = *platform::Url::parse("https://streams.example.com/live.m3u8");
    // A fixed time keeps the document independent of the clock.
    const platform::Date added(1714564800);
    snapshot.playlist = {StrevioMediaItem(platform::Uuid(), "Live", remote, std::nullopt, 0, 0, added),
                         StrevioMediaItem(platform::Uuid(), "Present", present, std::nullopt, 60, 0, added)};
    // Takes its entry from the playlist, so the playlist has to be filled first. Index 1 is the
    // local file, not the stream.
    snapshot.recentItems = {snapshot.playlist[1]};
    snapshot.tvChannels = {
        TVChannel(platform::Uuid(), 1, "One", "science", std::nullopt, std::nullopt, {}, 0, std::nullopt, 0, {}),
        TVChannel(platform::Uuid(), 2, "Two", "science", std::nullopt, std::nullopt, {}, 0, std::nullopt, 0, {})};
    // Resume positions are keyed by the plain file path here, not by the file URL that the
    // playlist item holds.
    snapshot.resumePositions = {{media, 12.0}};
    // The part below "data" is where the tool looks under XDG_DATA_HOME. This path, libraryPath
    // and the folder set in run have to agree, or the doctor would report an empty library.
    root_.write("data/Veyra/Strevio/library.json", snapshot.encodeDocument());
  }

  const TemporaryDirectory& root() const { return root_; }
  std::string libraryPath() const { return root_.file("data/Veyra/Strevio/library.json"); }

  // Passes the arguments as they are, command word included, so that callers can try aliases too.
  ProcessOutput run(const std::vector<std::string>& arguments) const {
    test::RunOptions options;
    options.environment["XDG_DATA_HOME"] = root_.file("data");
    return runStrevio(arguments, options);
  }

  std::string libraryLine() const {
    return "  [PASS] Playback Library & Playlist: 2 playlist item(s), 1 recent, 2 IPTV channel(s), 1 resume "
           "bookmark(s).\n";
  }

 private:
  TemporaryDirectory root_;
};

// The helper-tools line as the doctor must write it on this machine.
std::string helpersLine() {
  // Looks through the folders the engine itself names and stops at the first hit. The expected
  // line therefore follows the machine: with ffmpeg present and yt-dlp absent it ends in
  // "ffmpeg=installed · yt-dlp=optional.".
  auto state = [](const std::string& name) {
    for (const auto& folder : MediaPlayerDoctorEngine::defaultHelperToolDirectories()) {
      const std::string path = folder + "/" + name;
      // A folder usually passes the X_OK test as well, since that bit means search permission
      // there, so the regular-file test is needed to keep a folder named like the tool from
      // counting.
      if (platform::FileIO::status(path).isRegularFile && ::access(path.c_str(), X_OK) == 0) return "installed";
    }
    return "optional";
  };
  // Both outcomes are a PASS, because a missing helper costs neither points nor a warning.
  return "  [PASS] AVFoundation & Optional Media Helpers: Native AVFoundation hardware decode ready" + kDot +
         "ffmpeg=" + state("ffmpeg") + kDot + "yt-dlp=" + state("yt-dlp") + ".\n";
}

const std::string kEnginesLine =
    "  [PASS] Subtitle Retimer & IPTV M3U Engine: SRT/WebVTT retimer, SDH tag stripper, and M3U IPTV parser "
    "verified.\n";

// Builds the first two lines of the report. One failure outranks any number of warnings in the
// label. For example, ("FAIL", 70, 3, 0, 1) gives "Strevio Doctor: FAIL (70/100)" and below it
// "Critical (70/100) · 3 passed, 0 warning(s), 1 failed.". The word and the score come from the
// caller and are not derived from the counts.
std::string heading(const std::string& word, int score, int passed, int warnings, int failed) {
  const char* label = failed > 0 ? "Critical" : warnings > 0 ? "Warning" : "Healthy";
  return fmt::format("Strevio Doctor: {} ({}/100)\n  {} ({}/100){}{} passed, {} warning(s), {} failed.\n", word, score,
                     label, score, kDot, passed, warnings, failed);
}

// A pre-allocated download: a long sparse file whose first bytes have arrived.
std::string makeSparseDownload(const TemporaryDirectory& folder, const std::string& name,
                               const std::string& headSource) {
  const std::string path = folder.file(name);
  // At most the first 64 KiB count as arrived; a shorter source is copied whole.
  const std::string head = test::readFileOrEmpty(headSource).substr(0, 65536);
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return "";
  // Growing the file this way sets its length to 16777216 bytes without writing data, so on a file
  // system with sparse files the rest stays a hole. That difference between length and allocated
  // size is what marks a pre-allocated download.
  bool ok = ::ftruncate(fd, 16 * 1024 * 1024) == 0;
  // Skipped when the resize failed, and a short write counts as a failure too. The result is kept
  // in a flag so that the descriptor is closed on either path.
  ok = ok && ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
  ::close(fd);
  // An empty path tells the caller that the file could not be made; callers assert on it before
  // going on.
  return ok ? path : "";
}

// One doctor run and what it must give. The text is the whole standard output of text mode,
// compared byte for byte, while JSON mode is checked through the exit code, the status and the
// score.
struct Expectation {
  std::string name;
  std::vector<std::string> arguments;  // after the command word
  std::string text;
  // Also decides the "ok" field expected in the JSON, which is true exactly when this is 0. A
  // warning exits with 0.
  int exitCode;
  // The raw word of the JSON, such as "warning", in lower case unlike the word in the heading.
  std::string overallStatus;
  int64_t healthScore;
};

// Runs the tool five times for each expectation: once for text, once for JSON and once for each of
// three aliases. It fits the library of DoctorHome alone, since the item counts below are fixed to
// it.
void expectDoctorRun(const DoctorHome& home, const Expectation& expected) {
  // Adds the name of the expectation to each failure below, which would otherwise not tell which
  // target was at fault.
  SCOPED_TRACE(expected.name);
  std::vector<std::string> arguments = {"doctor"};
  arguments.insert(arguments.end(), expected.arguments.begin(), expected.arguments.end());
  const ProcessOutput text = home.run(arguments);
  EXPECT_EQ(text.out, expected.text);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.exitCode, expected.exitCode);

  // Stays in the list from here on, so the alias runs further down are JSON runs as well.
  arguments.push_back("--json");
  const ProcessOutput json = home.run(arguments);
  EXPECT_EQ(json.exitCode, expected.exitCode);
  EXPECT_EQ(json.err, "");
  // Stops here on empty output, because size() - 1 below would wrap around. The assertion leaves
  // this function only, and the caller goes on with its next expectation.
  ASSERT_FALSE(json.out.empty());
  // The first line break has to be the last character, which proves both that there is one line
  // and that it is terminated.
  EXPECT_EQ(json.out.find('\n'), json.out.size() - 1) << "one line";
  // A reverse search limited to position 0 matches at the very start or not at all. The expected
  // start also fixes the key order: "app" before "checks", and "detail" first within a check.
  EXPECT_EQ(json.out.rfind(R"({"app":"Strevio","checks":[{"detail":)", 0), 0u) << json.out;
  const auto value = platform::JsonReader::parse(json.out.substr(0, json.out.size() - 1));
  ASSERT_TRUE(value);
  // A time stamp would make two runs differ, and the alias runs below are compared with this one
  // byte for byte.
  EXPECT_FALSE(value->contains("checkedAt"));
  const DoctorPayload payload = DoctorPayload::fromJson(*value);
  EXPECT_EQ(payload.ok, expected.exitCode == 0);
  EXPECT_EQ(payload.app, "Strevio");
  EXPECT_EQ(rawValue(payload.overallStatus), expected.overallStatus);
  EXPECT_EQ(payload.healthScore, expected.healthScore);
  EXPECT_EQ(payload.playlistCount, 2);
  EXPECT_EQ(payload.recentCount, 1);
  EXPECT_EQ(payload.tvChannelCount, 2);
  // The JSON holds the same report the text showed (plus the technical details).
  StrevioDoctorReport report;
  // The report is rebuilt from the parsed payload and rendered in this process. If the JSON lost
  // or changed a status, a detail or a fix, the rendered text would no longer match what the tool
  // printed.
  report.overallStatus = payload.overallStatus;
  report.healthScore = payload.healthScore;
  report.summary = payload.summary;
  report.checks = payload.checks;
  EXPECT_EQ(StrevioCLI::doctorText(report), expected.text);
  // Guards the indexes below. The order is fixed: library, engines, helpers, then the target if
  // one was named.
  ASSERT_GE(payload.checks.size(), 3u);
  EXPECT_EQ(payload.checks[0].technicalDetails, "store=" + home.libraryPath());
  // The engine check works on built-in input, so its details are the same whichever target is
  // named.
  EXPECT_EQ(payload.checks[1].technicalDetails, "shiftedStart=2.5s channels=1");

  // The aliases give the same output, heading included.
  for (const std::string alias : {"diagnose", "preflight", "DOCTOR"}) {
    // Replaces the command word alone and keeps the target and --json. The upper-case entry shows
    // that letter case does not matter in the command word.
    std::vector<std::string> aliased = arguments;
    aliased.front() = alias;
    const ProcessOutput again = home.run(aliased);
    EXPECT_EQ(again.exitCode, expected.exitCode) << alias;
    EXPECT_EQ(again.out, json.out) << alias;
  }
}

// Collects all expectations first and runs them in one pass at the end, so the files made along
// the way all exist by then. Targets that need a sample are added only if the sample could be had.
TEST(DoctorCommand, ReportsOnTheLibraryAndEachKindOfTarget) {
  DoctorHome home;
  // These three lines come before the target line whatever the target is, which is why each
  // expectation starts with a heading and then this text.
  const std::string base = home.libraryLine() + kEnginesLine + helpersLine();
  // Without a target there are three checks. A good target adds a fourth pass, a bad one leaves
  // three passes and adds a warning or a failure.
  std::vector<Expectation> expectations = {
      {"no target", {}, heading("PASS", 100, 3, 0, 0) + base, 0, "pass", 100},
  };

  // Two cues separated by a blank line, which the doctor has to count as 2.
  const std::string subtitle =
      home.root().write("talk.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n");
  expectations.push_back({"subtitle target",
                          {subtitle},
                          heading("PASS", 100, 4, 0, 0) + base +
                              "  [PASS] Target Media / Subtitle File: Subtitle 'talk.srt' valid (2 cues, SRT).\n",
                          0,
                          "pass",
                          100});

  // The folder "gone" is never created, so the path is missing from its parent on.
  const std::string missing = home.root().file("gone/movie.mkv");
  // One failed check takes the score from 100 to 70 and makes the exit code 1; a single warning,
  // as further down, gives 90 and exit code 0.
  expectations.push_back({"missing target",
                          {missing},
                          heading("FAIL", 70, 3, 0, 1) + base +
                              "  [FAIL] Target Media / Subtitle File: Target file not found: " + missing +
                              "\n         Fix: Verify the file path exists and is readable.\n",
                          1,
                          "fail",
                          70});

  // What is there but holds no media file: a folder, a FIFO, a device, a loop of links.
  const std::string folder = home.root().file("a-folder.mkv");
  std::filesystem::create_directory(folder);
  const std::string fifo = home.root().file("pipe.mkv");
  // Opening a FIFO for reading normally blocks until a writer appears, so a doctor that opened
  // this one without looking at its type first could hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = home.root().file("loop.mkv");
  // The link names itself, relative to its own folder, so following it never ends and the system
  // gives up with the error text expected below.
  std::filesystem::create_symlink("loop.mkv", loop);
  const struct {
    std::string name, path, detail;
  } notFiles[] = {
      {"folder target", folder, "Target is a folder, not a regular file: " + folder},
      {"FIFO target", fifo, "Target is not a regular file: " + fifo},
      {"device target", "/dev/zero", "Target is not a regular file: /dev/zero"},
      {"link loop target", loop, "Target file cannot be opened: " + loop + ": Too many levels of symbolic links"},
  };
  for (const auto& target : notFiles) {
    // A loop fails while the path is being followed, before the kind of file is known. It
    // therefore gets the advice given for a missing file, while the other targets get the advice
    // to name a media or subtitle file.
    const bool isLoop = target.path == loop;
    expectations.push_back(
        {target.name,
         {target.path},
         heading("FAIL", 70, 3, 0, 1) + base + "  [FAIL] Target Media / Subtitle File: " + target.detail +
             "\n         Fix: " +
             (isLoop ? "Verify the file path exists and is readable." : "Name a media or subtitle file.") + "\n",
         1,
         "fail",
         70});
  }

  if (const auto mp4 = test::sampleMedia(SampleMedia::videoWithAudioMP4)) {
    expectations.push_back(
        {"directly playable media",
         {*mp4},
         heading("PASS", 100, 4, 0, 0) + base +
             "  [PASS] Target Media / Subtitle File: Media 'video-audio.mp4' playable (320\u00d7240, "
             "2.0s, v=1 a=1 s=0).\n",
         0,
         "pass",
         100});

    // The sample keeps its index at the end, so a download that holds only its head cannot start yet.
    const std::string waiting = makeSparseDownload(home.root(), "early.mp4.part", *mp4);
    ASSERT_FALSE(waiting.empty());
    // The expected text is taken from the engine's own diagnosis of the same file. This checks how
    // the doctor grades and prints a blocked plan, and leaves the wording to the engine.
    const auto waitingReport = PartialMediaPreflightEngine::inspectLocalFile(platform::Url::fileURL(waiting), true);
    // The diagnostic is dereferenced next, so the plan has to be a blocked one before the test
    // goes on.
    ASSERT_EQ(waitingReport.recommendedPlan.kind(), PartialMediaPlaybackPlan::Kind::blocked);
    const auto& diagnostic = *waitingReport.recommendedPlan.diagnostic();
    // Decides the grade of a blocked file. If more data may cure it, the result is WARNING, 90
    // points and exit code 0; otherwise it is FAIL, 70 points and exit code 1.
    const bool retry = diagnostic.canRetryWhenMoreDataArrives;
    expectations.push_back({"partial download without its index",
                            {waiting},
                            heading(retry ? "WARNING" : "FAIL", retry ? 90 : 70, 3, retry ? 1 : 0, retry ? 0 : 1) +
                                base + "  [" + (retry ? "WARNING" : "FAIL") +
                                "] Target Media / Subtitle File: " + diagnostic.title + " \u2014 " +
                                diagnostic.measuredCause + "\n         Fix: " + diagnostic.remediation + "\n",
                            retry ? 0 : 1,
                            retry ? "warning" : "fail",
                            retry ? 90 : 70});
  }

  if (const auto mkv = test::sampleMedia(SampleMedia::videoWithAudioMKV)) {
    // The same 64 KiB cut as for the MP4 above, but here the head is enough: the plan must be the
    // bridge instead of a block.
    const std::string sparse = makeSparseDownload(home.root(), "movie.mkv.part", *mkv);
    ASSERT_FALSE(sparse.empty());
    const auto report = PartialMediaPreflightEngine::inspectLocalFile(platform::Url::fileURL(sparse), true);
    ASSERT_EQ(report.recommendedPlan.kind(), PartialMediaPlaybackPlan::Kind::liveStreamBridge);
    // The unfinished state is what separates this case from the complete MKV below, which uses the
    // same bridge and passes without a fix.
    ASSERT_TRUE(report.isLikelyIncompleteOrGrowing);
    // Stays empty when the engine gives no estimate, and the brackets then hold the bare container
    // name. An estimate of 0.0039 would be printed as " (~0.4% on disk)".
    std::string fraction;
    if (report.estimatedDownloadedFraction) {
      fraction = fmt::format(" (~{:.1f}% on disk)", *report.estimatedDownloadedFraction * 100);
    }
    expectations.push_back(
        {"sparse partial download",
         {sparse},
         heading("WARNING", 90, 3, 1, 0) + base +
             fmt::format("  [WARNING] Target Media / Subtitle File: Media 'movie.mkv.part' ready via Live HLS Bridge "
                         "[MKV{}, reason=incompleteDownloadExtension].\n",
                         fraction) +
             "         Fix: Incomplete/growing file detected \u2014 Strevio streams available segments immediately and "
             "follows new downloaded pieces.\n",
         0,
         "warning",
         90});
  }

  // The complete sample, in contrast to the cut one: the bridge is needed because of the container
  // alone, so the check passes and the score stays at 100.
  if (const auto mkv = test::sampleMedia(SampleMedia::videoWithAudioMKV)) {
    expectations.push_back({"media that needs the bridge",
                            {*mkv},
                            heading("PASS", 100, 4, 0, 0) + base + "  [PASS] Target Media / Subtitle File: Media '" +
                                test::sampleFileName(SampleMedia::videoWithAudioMKV) +
                                "' ready via Live HLS Bridge [MKV, reason=nonNativeLocalContainer].\n",
                            0,
                            "pass",
                            100});
  }

  // Read before the first run and compared after the last one, so a write by any of the runs,
  // aliases included, would show.
  const std::string before = test::readFileOrEmpty(home.libraryPath());
  for (const auto& expected : expectations) expectDoctorRun(home, expected);
  EXPECT_EQ(test::readFileOrEmpty(home.libraryPath()), before);
  // Comes last so that the targets that need no sample have been checked by then. Failures
  // recorded above still fail the test despite the skip.
  if (!test::haveProgram("ffmpeg")) GTEST_SKIP() << "the media targets need ffmpeg";
}

TEST(DoctorCommand, SparseDownloadReportsItsSizesInTheJson) {
  // Skips the test when the sample cannot be had; otherwise it defines mkv as the path of the
  // sample.
  STREVIO_SAMPLE_OR_SKIP(mkv, SampleMedia::videoWithAudioMKV);
  DoctorHome home;
  const std::string sparse = makeSparseDownload(home.root(), "movie.mkv.part", mkv);
  ASSERT_FALSE(sparse.empty());
  // How much is allocated depends on the file system, so the expected numbers come from the engine
  // in this process. The logical size is fixed, 16 * 1024 * 1024 = 16777216.
  const auto report = PartialMediaPreflightEngine::inspectLocalFile(platform::Url::fileURL(sparse), true);
  const ProcessOutput json = home.run({"doctor", sparse, "--json"});
  const auto payload = DoctorPayload::fromJson(*platform::JsonReader::parse(json.out));
  // Three standing checks and the target, which therefore sits at index 3.
  ASSERT_EQ(payload.checks.size(), 4u);
  EXPECT_EQ(payload.checks[3].technicalDetails,
            fmt::format("logical=16777216 allocated={} sparse={} incompleteExt=true", report.allocatedSizeBytes,
                        report.isSparseAllocated));
}

// A first start has no library document at all. That is a healthy state with zero counts, unlike a
// document that exists but cannot be read.
TEST(DoctorCommand, EmptyDataFolderStaysEmpty) {
  TemporaryDirectory data;
  test::RunOptions options;
  options.environment["XDG_DATA_HOME"] = data.path();
  const ProcessOutput result = runStrevio({"doctor"}, options);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, heading("PASS", 100, 3, 0, 0) +
                            "  [PASS] Playback Library & Playlist: 0 playlist item(s), 0 recent, 0 IPTV channel(s), 0 "
                            "resume bookmark(s).\n" +
                            kEnginesLine + helpersLine());
  // The doctor must not create the library or its parent folders while looking for them.
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
}

TEST(DoctorCommand, MissingLocalPlaylistItemIsAWarningThatExitsZero) {
  TemporaryDirectory root;
  PlaybackLibrarySnapshot snapshot;
  const platform::Date added(1714564800);
  // The path is only named, never written. "1 of 1" in the expected line counts local items, and
  // this one is the whole playlist.
  snapshot.playlist = {StrevioMediaItem(platform::Uuid(), "Gone", platform::Url::fileURL(root.file("gone.mp4")),
                                        std::nullopt, 0, 0, added)};
  const std::string library = root.write("data/Veyra/Strevio/library.json", snapshot.encodeDocument());
  test::RunOptions options;
  options.environment["XDG_DATA_HOME"] = root.file("data");
  const ProcessOutput result = runStrevio({"preflight"}, options);
  EXPECT_EQ(result.exitCode, 0);
  // The library check moves from passed to warning, so the heading counts 2 passed and 1 warning.
  EXPECT_EQ(result.out, heading("WARNING", 90, 2, 1, 0) +
                            "  [WARNING] Playback Library & Playlist: 1 of 1 local playlist item(s) are missing on "
                            "disk.\n         Fix: Reconnect external media drives or clear stale entries from "
                            "Strevio's playlist.\n" +
                            kEnginesLine + helpersLine());
  const ProcessOutput json = runStrevio({"diagnose", "--json"}, options);
  const auto payload = DoctorPayload::fromJson(*platform::JsonReader::parse(json.out));
  // A warning leaves "ok" true, in step with the exit code 0 above.
  EXPECT_TRUE(payload.ok);
  EXPECT_EQ(payload.checks[0].technicalDetails, "store=" + library + " missing=1");
}

// Every form of a library document that is there but cannot be read: a warning that names the file and
// the cause, never a healthy empty library; and the doctor still leaves the file as it found it.
TEST(DoctorCommand, UnreadableLibraryIsAWarningNamingTheFileAndTheCause) {
  // One way a document can be unreadable. The maker puts it at the given path, the cause is the
  // English phrase of the text report, and the token is the short word in the technical details of
  // the JSON.
  struct Form {
    std::string name;
    std::function<void(const std::string& path)> make;
    std::string cause;
    std::string token;
  };
  // Returns a maker that owns a copy of the content. The copy is needed, because the parameter is
  // gone by the time the maker is called.
  const auto bytes = [](std::string content) {
    return [content](const std::string& path) { platform::FileIO::writeFileAtomically(path, content); };
  };
  // Creates an empty file and then extends it, so the zeros are never written out and the large
  // case stays quick.
  const auto zeros = [](std::uintmax_t size) {
    return [size](const std::string& path) {
      platform::FileIO::writeFileAtomically(path, "");
      std::filesystem::resize_file(path, size);
    };
  };
  // The 2 GB case must report its size and not its NUL bytes, so the size limit is applied first:
  // 2000000000 / 1048576 is about 1907.3 MiB. In the "record" case the ESC and BEL of the key
  // appear as U+FFFD in the message. The last entry passes its length, 26, because a string built
  // from the bare literal would end at the NUL.
  const std::vector<Form> forms = {
      {"truncated", bytes(R"({"playlist": [{"id": "AB000000-0000-0000-0000-000000000001", "title": "Cut)"),
       "the file is not valid JSON (it may be cut short)", "not-json"},
      {"not UTF-8", bytes("{\"playlist\": [], \"note\": \"caf\xe9\"}"), "the file is not UTF-8 text", "not-utf8"},
      {"empty", bytes(""), "the file is empty", "empty"},
      {"not an object", bytes("[1, 2]"), "the JSON value is not an object", "not-an-object"},
      {"record", bytes(R"({"playlist": [], "notesByMedia": {"\u001b]0;x\u0007": 1}})"),
       "a record in it cannot be decoded (notesByMedia.\xEF\xBF\xBD]0;x\xEF\xBF\xBD: expected an array)",
       "record-unreadable"},
      {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "it is a folder",
       "file-unreadable"},
      {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "it is not a regular file",
       "file-unreadable"},
      {"symbolic-link loop", [](const std::string& path) { std::filesystem::create_symlink("library.json", path); },
       "its symbolic links form a loop", "file-unreadable"},
      // What a crash can leave: zero-filled blocks, here 2 GB of them (sparse, so they take no disk).
      {"2 GB of zeros", zeros(2'000'000'000),
       "the file is 1907.3 MiB, larger than the 256 MiB a library document can be", "too-large"},
      {"zeros", zeros(3'000'000), "the file holds NUL bytes (it may be damaged)", "holds-nul"},
      {"a NUL", bytes(std::string("{\"playlist\": [], \"a\": \"\0\"}", 26)),
       "the file holds NUL bytes (it may be damaged)", "holds-nul"},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    // Each form gets a fresh folder, so the count of folder entries at the end is not disturbed by
    // the form before.
    TemporaryDirectory root;
    const std::string folder = root.file("data/Veyra/Strevio");
    // Has to come before the maker runs, since creating a folder, a FIFO or a link does not create
    // missing parents.
    std::filesystem::create_directories(folder);
    const std::string library = folder + "/library.json";
    form.make(library);
    std::error_code ignored;
    // Looks at the entry itself and does not follow links; following the link loop would end in an
    // error instead of a type.
    const auto before = std::filesystem::symlink_status(library, ignored).type();
    test::RunOptions options;
    options.environment["XDG_DATA_HOME"] = root.file("data");
    // Pins the language, as the report is compared with English text.
    options.environment["LANGUAGE"] = "en";

    const ProcessOutput result = runStrevio({"doctor"}, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, heading("WARNING", 90, 2, 1, 0) + "  [WARNING] Playback Library & Playlist: The library "
                              "document '" + library + "' could not be read: " + form.cause +
                              ".\n         Fix: Strevio keeps this file aside as library.json.unreadable-<date and "
                              "time> at its next save and starts a new library; restore the document from a "
                              "backup to keep its contents.\n" +
                              kEnginesLine + helpersLine());

    const ProcessOutput json = runStrevio({"doctor", "--json"}, options);
    const auto value = platform::JsonReader::parse(json.out);
    ASSERT_TRUE(value) << json.out;
    const auto payload = DoctorPayload::fromJson(*value);
    EXPECT_EQ(rawValue(payload.overallStatus), "warning");
    EXPECT_EQ(payload.healthScore, 90);
    // No item is counted from a document that could not be read, even if its start looked usable.
    EXPECT_EQ(payload.playlistCount, 0);
    ASSERT_EQ(payload.checks.size(), 3u);
    EXPECT_EQ(payload.checks[0].technicalDetails, "store=" + library + " unreadable=" + form.token);

    // The same document in Turkish. The path has to land in the middle of the translated sentence,
    // and the placeholder in the name of the kept file is translated too. The cause is left out of
    // the comparison.
    options.environment["LANGUAGE"] = "tr";
    const ProcessOutput turkish = runStrevio({"doctor"}, options);
    EXPECT_NE(turkish.out.find("Kitapl\u0131k belgesi '" + library + "' okunamad\u0131: "), std::string::npos)
        << turkish.out;
    EXPECT_NE(turkish.out.find("library.json.unreadable-<tarih ve saat>"), std::string::npos) << turkish.out;

    // Only read: nothing kept aside, nothing replaced.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(std::filesystem::symlink_status(library, ignored).type(), before);
  }
}

// An absent optional is left out of the JSON instead of being written as null, and reading it back
// must give an equal payload.
TEST(DoctorPayload, JsonRoundTripLeavesAbsentOptionalsOut) {
  DoctorPayload payload;
  payload.ok = false;
  payload.overallStatus = StrevioDoctorSeverity::fail;
  payload.healthScore = 70;
  payload.summary = "Critical (70/100)";
  // The last value is the absent technical detail that the check below looks for.
  payload.checks = {StrevioDoctorCheck{"target-media", "T", StrevioDoctorSeverity::fail, "d/x", "fix", std::nullopt}};
  const auto json = payload.toJson();
  EXPECT_FALSE(json["checks"][0].contains("technicalDetails"));
  EXPECT_EQ(DoctorPayload::fromJson(json), payload);
  // Works on a copy from which a required key is removed; decoding must then throw instead of
  // filling in a default.
  auto broken = json;
  broken.erase("app");
  EXPECT_THROW(DoctorPayload::fromJson(broken), platform::JsonDecodingError);
}

// The report is read line by line, so a file name must not be able to add a line of its own or
// send control sequences to the terminal.
TEST(DoctorCommand, ALineBreakInAFileNameCannotForgeALine) {
  DoctorHome home;
  const std::string forged = "  [PASS] Target Media / Subtitle File: Subtitle 'fine.srt' valid (9 cues, SRT).";
  // The name holds a line break, then a complete PASS line, then the terminal sequence that erases
  // a line. No such file is created, so the target is reported as missing.
  const std::string missing = home.root().file("gone\n" + forged + "\x1B[2K.mkv");
  const ProcessOutput text = home.run({"doctor", missing});
  EXPECT_EQ(text.exitCode, 1);
  // Looks for the copied line directly after a line break, since the words themselves may still
  // appear inside the FAIL line.
  EXPECT_EQ(text.out.find("\n" + forged), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\x1B'), std::string::npos) << text.out;
  // The line break and the ESC each become one U+FFFD, so the whole name stays on the line that
  // reports the failure.
  EXPECT_NE(text.out.find("  [FAIL] Target Media / Subtitle File: Target file not found: " +
                          home.root().file("gone\uFFFD" + forged + "\uFFFD[2K.mkv") + "\n"),
            std::string::npos)
      << text.out;

  // JSON keeps the name whole; its line break is escaped.
  const ProcessOutput json = home.run({"doctor", missing, "--json"});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.out.find('\n'), json.out.size() - 1);
  // If parsing fails, a null value is decoded in place of the result, so an empty optional is not
  // dereferenced.
  const auto payload = DoctorPayload::fromJson(platform::JsonReader::parse(json.out).value_or(nlohmann::json()));
  ASSERT_FALSE(payload.checks.empty());
  // The target check is the last one, and its detail holds the original name with its line break
  // and ESC.
  EXPECT_EQ(payload.checks.back().detail, "Target file not found: " + missing);
}

}  // namespace
}  // namespace strevio
