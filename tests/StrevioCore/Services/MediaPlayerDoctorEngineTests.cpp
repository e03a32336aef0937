/*
 * Pins down what the media player diagnostics report: whole check records, severities, the health
 * score, the summary sentence and the JSON form. Library and summary tests call the engine
 * directly with hand-made data, while full runs and target file checks are coroutines that two
 * helpers drive to completion on the main queue. Expected texts for bridged and blocked playback
 * are read from the preflight engine, so they follow its wording. The helper tool folders, the
 * ffmpeg search folders and PATH are process-wide state, so tests override them only for a limited
 * stretch. Tests that depend on sample media, ffmpeg or a particular preflight verdict skip
 * themselves when that is not to be had.
 */
#include "StrevioCore/Services/MediaPlayerDoctorEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "TarnKit/System/TarnBinaryLocator.h"
#include "tests/StrevioCore/Services/LibraryFixtures.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using test::TemporaryDirectory;
namespace Doctor = MediaPlayerDoctorEngine;

// Spaced middle dot that the engine puts between the parts of both the summary sentence and the
// media helper detail.
const std::string kDot = " \u00b7 ";

// Filler check for scoring tests. Only the status varies, so a difference in the summary can come
// only from the severities.
StrevioDoctorCheck checkWith(StrevioDoctorSeverity status) {
  return StrevioDoctorCheck{"id", "title", status, "d", std::nullopt, std::nullopt};
}

// Bridges the coroutine API to a plain call. The lambda captures by reference and its closure is a
// temporary, but that temporary lives until the end of the full expression, which covers the whole
// runUntilComplete call. Storing the awaitable and running it in a later statement would leave the
// coroutine with dangling captures.
StrevioDoctorReport runDoctor(const PlaybackLibraryStore& store, std::optional<platform::Url> target = std::nullopt) {
  std::optional<StrevioDoctorReport> report;
  platform::MainQueue::runUntilComplete(
      [&]() -> asio::awaitable<void> { report = co_await Doctor::run(store, target); }());
  // Relies on runUntilComplete returning only once the coroutine has finished and filled the
  // optional.
  return *report;
}

// Runs the target file check on its own, without a library store, so the result depends only on
// the path and on what the engine finds on this machine.
StrevioDoctorCheck runTargetCheck(const std::string& path) {
  std::optional<StrevioDoctorCheck> check;
  platform::MainQueue::runUntilComplete(
      [&]() -> asio::awaitable<void> { check = co_await Doctor::checkTargetFile(platform::Url::fileURL(path)); }());
  return *check;
}

// Makes an installed ffmpeg invisible to the kit's locator for the lifetime of the object.
class ScopedNoFFmpeg {
 public:
  // Hides ffmpeg in both places where the locator could find it, the fixed search folders and
  // PATH, by pointing each at the same empty folder. Changing only one would still let an
  // installed copy be found through the other.
  ScopedNoFFmpeg() {
    // The value is copied into a string at once, because the pointer from getenv may stop being
    // valid after the setenv below.
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
    tarn::TarnBinaryLocator::replaceFixedSearchDirectories(std::vector<std::string>{empty_.path()});
    ::setenv("PATH", empty_.path().c_str(), 1);
  }
  // Runs before the members are destroyed, so the locator's override is dropped while the empty
  // folder still exists.
  ~ScopedNoFFmpeg() {
    tarn::TarnBinaryLocator::replaceFixedSearchDirectories(std::nullopt);
    if (savedPath_) ::setenv("PATH", savedPath_->c_str(), 1);
  }

 private:
  // Held as a member so that the folder stays alive for as long as the search paths refer to it.
  TemporaryDirectory empty_;
  std::optional<std::string> savedPath_;
};

// Each warning costs 10 points and each failure 30, starting from 100. The worst single status
// decides the overall severity and the label, so one failure reads "Critical" even at 70 points.
TEST(MediaPlayerDoctorEngine, SummarizeScoresAndLabels) {
  using S = StrevioDoctorSeverity;
  struct Case {
    std::vector<S> statuses;
    S overall;
    int64_t score;
    std::string text;
  };
  // Worked example from the mixed row: two failures and a warning give 100 - 30 - 30 - 10 = 30.
  // Four failures would give -20, so that row proves the score stops at 0. The row without checks
  // proves that an empty list counts as healthy with 100 points.
  const std::vector<Case> cases = {
      {{S::pass, S::pass, S::pass}, S::pass, 100, "Healthy (100/100)" + kDot + "3 passed, 0 warning(s), 0 failed."},
      {{S::warning, S::pass, S::pass}, S::warning, 90, "Warning (90/100)" + kDot + "2 passed, 1 warning(s), 0 failed."},
      {{S::pass, S::pass, S::pass, S::fail},
       S::fail,
       70,
       "Critical (70/100)" + kDot + "3 passed, 0 warning(s), 1 failed."},
      {{S::warning, S::pass, S::pass, S::fail},
       S::fail,
       60,
       "Critical (60/100)" + kDot + "2 passed, 1 warning(s), 1 failed."},
      {{S::fail, S::warning, S::pass, S::fail},
       S::fail,
       30,
       "Critical (30/100)" + kDot + "1 passed, 1 warning(s), 2 failed."},
      {{S::fail, S::fail, S::fail, S::fail},
       S::fail,
       0,
       "Critical (0/100)" + kDot + "0 passed, 0 warning(s), 4 failed."},
      {{}, S::pass, 100, "Healthy (100/100)" + kDot + "0 passed, 0 warning(s), 0 failed."},
  };
  for (const auto& c : cases) {
    std::vector<StrevioDoctorCheck> checks;
    for (S status : c.statuses) checks.push_back(checkWith(status));
    const auto summary = Doctor::summarize(checks);
    // The expected text is streamed along because it names the failing row, which a bare enum or
    // number would not.
    EXPECT_EQ(summary.overall, c.overall) << c.text;
    EXPECT_EQ(summary.score, c.score) << c.text;
    EXPECT_EQ(summary.text, c.text);
  }
}

// The path is made up and no file is created: having nothing in the library is a pass, not a
// warning.
TEST(MediaPlayerDoctorEngine, EmptyLibraryPassesWithZeroCounts) {
  const auto storeURL = platform::Url::fileURL("/data/Veyra/Strevio/library.json");
  const auto check = Doctor::evaluateLibrary(PlaybackLibrarySnapshot(), storeURL);
  EXPECT_EQ(check, (StrevioDoctorCheck{"library-store", "Playback Library & Playlist", StrevioDoctorSeverity::pass,
                                       "0 playlist item(s), 0 recent, 0 IPTV channel(s), 0 resume bookmark(s).",
                                       std::nullopt, "store=/data/Veyra/Strevio/library.json"}));
}

// Both calls use the same empty snapshot, which passes without a failure, so the warning can come
// only from the read failure argument.
TEST(MediaPlayerDoctorEngine, UnreadableLibraryIsAWarningWhateverTheSnapshotHolds) {
  const auto storeURL = platform::Url::fileURL("/data/Veyra/Strevio/library.json");
  const PlaybackLibraryStoreReadFailure failure{PlaybackLibraryStoreReadFailure::Kind::notUTF8, 0, ""};
  const auto check = Doctor::evaluateLibrary(PlaybackLibrarySnapshot(), storeURL, failure);
  EXPECT_EQ(check.id, "library-store");
  EXPECT_EQ(check.status, StrevioDoctorSeverity::warning);
  EXPECT_EQ(check.detail,
            "The library document '/data/Veyra/Strevio/library.json' could not be read: the file is not UTF-8 text.");
  // Must be an ASSERT, since the next line dereferences the optional.
  ASSERT_TRUE(check.remediation);
  // Matches only the fixed beginning of the file name, leaving whatever follows the dash open.
  EXPECT_NE(check.remediation->find("library.json.unreadable-"), std::string::npos);
  EXPECT_EQ(check.technicalDetails, "store=/data/Veyra/Strevio/library.json unreadable=not-utf8");
  EXPECT_EQ(Doctor::evaluateLibrary(PlaybackLibrarySnapshot(), storeURL, std::nullopt).status,
            StrevioDoctorSeverity::pass);
}

// The four lists hold 1, 2, 3 and 4 entries, so two counters swapped in the detail text would show
// up.
TEST(MediaPlayerDoctorEngine, LibraryCountsEveryListWhenNothingIsMissing) {
  TemporaryDirectory folder;
  const std::string present = folder.write("movie.mp4", "x");
  PlaybackLibrarySnapshot snapshot;
  snapshot.playlist = {test::mediaItem(1, test::fileURL(present))};
  // One recent item points to a path that is not expected to exist, as do three bookmarks below.
  // The check must still pass, because only playlist entries are looked up on disk.
  snapshot.recentItems = {test::mediaItem(2, test::fileURL(present)), test::mediaItem(3, test::fileURL("/gone.mp4"))};
  snapshot.tvChannels = {test::channel(4, 1, "One"), test::channel(5, 2, "Two"), test::channel(6, 3, "Three")};
  snapshot.resumePositions = {{present, 12.0}, {"/a.mp4", 3.0}, {"/b.mp4", 4.0}, {"/c.mp4", 5.0}};
  const auto check = Doctor::evaluateLibrary(snapshot, test::fileURL(folder.file("library.json")));
  EXPECT_EQ(check.status, StrevioDoctorSeverity::pass);
  EXPECT_EQ(check.detail, "1 playlist item(s), 2 recent, 3 IPTV channel(s), 4 resume bookmark(s).");
  EXPECT_EQ(check.technicalDetails, "store=" + folder.file("library.json"));
  EXPECT_FALSE(check.remediation);
}

// The playlist mixes two https streams with one absent local file. Only the local one may count
// towards missing=1; looking up the streams as paths would report them missing as well.
TEST(MediaPlayerDoctorEngine, MissingLocalItemsWarnAndRemoteStreamsAreNeverLookedUp) {
  PlaybackLibrarySnapshot snapshot;
  snapshot.playlist = {test::mediaItem(1, *platform::Url::parse("https://example.com/live.m3u8")),
                       test::mediaItem(2, *platform::Url::parse("https://example.com/other.m3u8")),
                       test::mediaItem(3, test::fileURL("/nowhere/strevio-doctor-missing.mp4"))};
  // Confirms that the fixture marks https items as remote. Without that flag the test would not
  // exercise the exemption for streams.
  ASSERT_TRUE(snapshot.playlist[0].isRemoteStream);
  const auto check = Doctor::evaluateLibrary(snapshot, test::fileURL("/lib/library.json"));
  EXPECT_EQ(check,
            (StrevioDoctorCheck{"library-store", "Playback Library & Playlist", StrevioDoctorSeverity::warning,
                                "1 of 3 local playlist item(s) are missing on disk.",
                                "Reconnect external media drives or clear stale entries from Strevio's playlist.",
                                "store=/lib/library.json missing=1"}));
  // Feeds the real warning into the summary beside two passes, the same number of checks as a full
  // run without a target: 100 - 10 = 90.
  std::vector<StrevioDoctorCheck> checks = {check, checkWith(StrevioDoctorSeverity::pass),
                                            checkWith(StrevioDoctorSeverity::pass)};
  EXPECT_EQ(Doctor::summarize(checks).score, 90);
  // rfind with position 0 can match only at the start, so comparing with 0 is a prefix test.
  EXPECT_EQ(Doctor::summarize(checks).text.rfind("Warning (90/100)", 0), 0u);
}

// The self-test takes no input, so its whole record is constant, including the retimed start and
// the channel count in the technical details.
TEST(MediaPlayerDoctorEngine, EngineSelfTestPasses) {
  EXPECT_EQ(
      Doctor::checkSubtitleAndM3UEngines(),
      (StrevioDoctorCheck{"subtitle-m3u-engines", "Subtitle Retimer & IPTV M3U Engine", StrevioDoctorSeverity::pass,
                          "SRT/WebVTT retimer, SDH tag stripper, and M3U IPTV parser verified.", std::nullopt,
                          "shiftedStart=2.5s channels=1"}));
}

// The first folder holds only a non-executable yt-dlp; the second holds an executable ffmpeg and a
// folder called yt-dlp. Finding ffmpeg proves that the search goes on past the first folder. An
// absent helper reads "optional" and the check still passes.
TEST(MediaPlayerDoctorEngine, HelperToolsAreLookedForOnlyInTheToolFolders) {
  // Read before any override is installed, so this sees the built-in list and its order.
  EXPECT_EQ(Doctor::defaultHelperToolDirectories(),
            (std::vector<std::string>{"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"}));
  TemporaryDirectory first;
  TemporaryDirectory second;
  const std::string ffmpeg = second.write("ffmpeg", "#!/bin/sh\n");
  // The execute bit is what makes this file count as a tool.
  ASSERT_EQ(::chmod(ffmpeg.c_str(), 0755), 0);
  // Neither a file without execute permission nor a folder is a tool.
  first.write("yt-dlp", "#!/bin/sh\n");
  // Folders normally carry execute permission too, so a permission test alone would take this one
  // for a tool.
  std::filesystem::create_directories(second.file("yt-dlp"));

  struct Case {
    std::vector<std::string> folders;
    std::string detail;
    std::string technical;
  };
  const std::vector<Case> cases = {
      {{first.path(), second.path()},
       "Native AVFoundation hardware decode ready" + kDot + "ffmpeg=installed" + kDot + "yt-dlp=optional.",
       "ffmpeg=" + ffmpeg + " yt-dlp=none"},
      {{first.path()},
       "Native AVFoundation hardware decode ready" + kDot + "ffmpeg=optional" + kDot + "yt-dlp=optional.",
       "ffmpeg=none yt-dlp=none"},
  };
  TemporaryDirectory base;
  PlaybackLibraryStore store(test::fileURL(base.path() + "/"), 30);
  for (const auto& c : cases) {
    Doctor::replaceHelperToolDirectories(c.folders);
    const auto report = runDoctor(store);
    // The override is reset before the assertions. A failing ASSERT returns from the test at once
    // and would otherwise leave these folders in place for later tests.
    Doctor::replaceHelperToolDirectories(std::nullopt);
    // Guards the index below. Without a target a run yields three checks, with the library first
    // and the media helpers last.
    ASSERT_EQ(report.checks.size(), 3u);
    EXPECT_EQ(report.checks[2], (StrevioDoctorCheck{"media-helpers", "AVFoundation & Optional Media Helpers",
                                                    StrevioDoctorSeverity::pass, c.detail, std::nullopt, c.technical}));
  }
}

// The library folder is only named here, never created, so its absence at the end shows that
// neither opening the store nor running the checks writes to disk.
TEST(MediaPlayerDoctorEngine, EmptyLibraryWithoutTargetIsHealthyAndWritesNothing) {
  TemporaryDirectory base;
  const std::string libraryFolder = base.file("Strevio");
  PlaybackLibraryStore store(test::fileURL(libraryFolder + "/"), 30);
  const auto before = platform::Date::now();
  const auto report = runDoctor(store);
  ASSERT_EQ(report.checks.size(), 3u);
  EXPECT_EQ(report.overallStatus, StrevioDoctorSeverity::pass);
  EXPECT_EQ(report.healthScore, 100);
  EXPECT_EQ(report.summary, "Healthy (100/100)" + kDot + "3 passed, 0 warning(s), 0 failed.");
  EXPECT_EQ(report.passedCount(), 3);
  EXPECT_EQ(report.checks[0].detail, "0 playlist item(s), 0 recent, 0 IPTV channel(s), 0 resume bookmark(s).");
  // Greater or equal, because the clock may not advance between the two readings.
  EXPECT_GE(report.checkedAt, before);
  EXPECT_FALSE(std::filesystem::exists(libraryFolder));
}

// One store writes a document, then a second one reads it during a run that has a missing playlist
// item and a missing target. Neither problem may lead the engine to repair, rewrite or add
// anything.
TEST(MediaPlayerDoctorEngine, LeavesTheLibraryDocumentUntouched) {
  TemporaryDirectory base;
  const std::string folder = base.file("Strevio");
  {
    PlaybackLibraryStore writer(test::fileURL(folder + "/"), 30);
    writer.addToPlaylist(test::mediaItem(1, test::fileURL("/nowhere/missing.mkv")));
    writer.setResumePosition(test::fileURL("/nowhere/missing.mkv"), 40);
    // Puts the document on disk before its size, time and bytes are recorded below.
    writer.flushPendingWrites();
  }
  const std::string document = folder + "/library.json";
  struct stat before {};
  ASSERT_EQ(::stat(document.c_str(), &before), 0);
  const std::string bytes = test::readFileOrEmpty(document);

  PlaybackLibraryStore store(test::fileURL(folder + "/"), 30);
  const auto report = runDoctor(store, test::fileURL(base.file("absent.mp4")));
  // Forces out any write the run may have queued. Without it a pending change would land after the
  // comparison and go unnoticed.
  store.flushPendingWrites();

  EXPECT_EQ(report.playlistCount, 1);
  EXPECT_EQ(report.checks[0].status, StrevioDoctorSeverity::warning);
  struct stat after {};
  ASSERT_EQ(::stat(document.c_str(), &after), 0);
  EXPECT_EQ(test::readFileOrEmpty(document), bytes);
  // Equal bytes do not rule out a rewrite with the same content, so the modification time is
  // compared too, down to nanoseconds because a rewrite could fall within the same second.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // Counts the folder's entries: library.json must be alone, with no backup or temporary file
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// The folder "sub" is never created, so "sub/.." has to be collapsed in the text of the path
// rather than resolved on disk. The message shows the shortened path.
TEST(MediaPlayerDoctorEngine, MissingTargetFailsWithTheStandardizedPath) {
  TemporaryDirectory folder;
  const auto check = runTargetCheck(folder.path() + "/sub/../nothing-here.mp4");
  EXPECT_EQ(check, (StrevioDoctorCheck{"target-media", "Target Media / Subtitle File", StrevioDoctorSeverity::fail,
                                       "Target file not found: " + folder.path() + "/nothing-here.mp4",
                                       "Verify the file path exists and is readable.", std::nullopt}));
}

// The extension picks the format regardless of case, while the message keeps the file name as
// written. An .ssa file is reported as ASS, and a file without a single cue still passes with a
// count of 0.
TEST(MediaPlayerDoctorEngine, SubtitleTargetsAreParsed) {
  TemporaryDirectory folder;
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n";
  const std::string vtt = "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n";
  // The Format line gives ten columns, and the Dialogue line fills them in that order with Name
  // and Effect left empty, so "Hello" lands in Text.
  const std::string ass =
      "[Script Info]\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hello\n";
  struct Case {
    std::string name;
    std::string content;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"talk.srt", srt, "Subtitle 'talk.srt' valid (2 cues, SRT)."},
      {"LOUD.SRT", srt, "Subtitle 'LOUD.SRT' valid (2 cues, SRT)."},
      {"web.vtt", vtt, "Subtitle 'web.vtt' valid (1 cues, VTT)."},
      {"styled.ssa", ass, "Subtitle 'styled.ssa' valid (1 cues, ASS)."},
      {"empty.srt", "no cue at all", "Subtitle 'empty.srt' valid (0 cues, SRT)."},
  };
  for (const auto& c : cases) {
    const auto check = runTargetCheck(folder.write(c.name, c.content));
    EXPECT_EQ(check, (StrevioDoctorCheck{"target-media", "Target Media / Subtitle File", StrevioDoctorSeverity::pass,
                                         c.detail, std::nullopt, std::nullopt}));
  }
}

// A folder with a subtitle extension exists, so it gets past the not-found check and is sent on as
// a subtitle, where reading it fails.
TEST(MediaPlayerDoctorEngine, UnreadableSubtitleFails) {
  TemporaryDirectory folder;
  std::filesystem::create_directories(folder.file("folder.srt"));
  const auto check = runTargetCheck(folder.file("folder.srt"));
  EXPECT_EQ(check.status, StrevioDoctorSeverity::fail);
  // Only the beginning is fixed; the rest is the text of the underlying error.
  EXPECT_EQ(check.detail.rfind("Failed to parse subtitle 'folder.srt': ", 0), 0u) << check.detail;
  EXPECT_EQ(check.remediation, "Check UTF-8 encoding and timestamp syntax.");
  EXPECT_FALSE(check.technicalDetails);
}

// The content is valid WebVTT, so the extension alone keeps it away from the subtitle branch. The
// test leaves open what the media branch makes of it.
TEST(MediaPlayerDoctorEngine, WebvttExtensionIsNotASubtitleTarget) {
  TemporaryDirectory folder;
  const auto check = runTargetCheck(folder.write("cues.webvtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n"));
  EXPECT_EQ(check.detail.find("Subtitle '"), std::string::npos) << check.detail;
}

// A file with video shows its size and one without shows "audio-only"; v, a and s count the video,
// audio and subtitle streams. Both samples are needed, so lacking either one skips the whole test.
TEST(MediaPlayerDoctorEngine, DirectlyPlayableMediaIsProbed) {
  STREVIO_SAMPLE_OR_SKIP(video, test::SampleMedia::videoWithAudioMP4);
  STREVIO_SAMPLE_OR_SKIP(audio, test::SampleMedia::audioOnlyM4A);
  struct Case {
    std::string path;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {video, "Media 'video-audio.mp4' playable (320\u00d7240, 2.0s, v=1 a=1 s=0)."},
      {audio, "Media '" + test::sampleFileName(test::SampleMedia::audioOnlyM4A) +
                  "' playable (audio-only, 3.0s, v=0 a=1 s=0)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runTargetCheck(c.path),
              (StrevioDoctorCheck{"target-media", "Target Media / Subtitle File", StrevioDoctorSeverity::pass, c.detail,
                                  std::nullopt, std::nullopt}));
  }
}

// Checks one unplayable file twice, first with ffmpeg and then with it hidden. The samples with
// binary headers pass explicit lengths (16 and 24) because a string built from a bare literal
// would stop at the first zero byte. The MP4 literal is split after \x18 because the following "f"
// would otherwise be read as another hex digit.
TEST(MediaPlayerDoctorEngine, FailedProbeDependsOnWhetherFFmpegCanBeLocated) {
  if (!test::haveProgram("ffmpeg")) GTEST_SKIP() << "needs an installed ffmpeg";
  TemporaryDirectory folder;
  // Files the preflight lets through but the media framework cannot open; which of them the preflight
  // passes depends on its sniffing, so the first one it passes is used.
  const std::vector<std::pair<std::string, std::string>> candidates = {
      {"broken.mp3", std::string(8192, '\x55')},
      {"broken.wav", std::string("RIFF\x10\0\0\0WAVEjunk", 16) + std::string(8192, '\x33')},
      {"broken.mp4", std::string("\0\0\0\x18"
                                 "ftypisom\0\0\0\0isommp41",
                                 24) +
                         std::string(8192, '\x55')},
  };
  std::string path;
  std::string name;
  for (const auto& [candidate, bytes] : candidates) {
    const std::string written = folder.write(candidate, bytes);
    // The flag tells the preflight that ffmpeg is available, matching the first target check
    // below.
    const auto plan =
        PartialMediaPreflightEngine::inspectLocalFile(platform::Url::fileURL(written), true).recommendedPlan;
    // Only a file planned for direct native playback reaches the native probe, whose failure is
    // the subject here.
    if (plan.kind() == PartialMediaPlaybackPlan::Kind::nativeDirect) {
      path = written;
      name = candidate;
      break;
    }
  }
  if (path.empty()) GTEST_SKIP() << "the preflight passes none of the broken files";

  const auto withFFmpeg = runTargetCheck(path);
  EXPECT_EQ(withFFmpeg.status, StrevioDoctorSeverity::warning);
  EXPECT_EQ(withFFmpeg.detail.rfind("Native AVFoundation probe failed for '" + name + "': ", 0), 0u)
      << withFFmpeg.detail;
  EXPECT_EQ(withFFmpeg.remediation,
            "Strevio will automatically fall back to the fault-tolerant ffmpeg Live Stream Bridge when opened.");

  // Declared only after the first check, which needs the real ffmpeg, and kept in force until the
  // test ends.
  ScopedNoFFmpeg noFFmpeg;
  const auto withoutFFmpeg = runTargetCheck(path);
  EXPECT_EQ(withoutFFmpeg.status, StrevioDoctorSeverity::fail);
  // The probe error itself must not depend on ffmpeg; only the severity and the advice change.
  EXPECT_EQ(withoutFFmpeg.detail, withFFmpeg.detail);
  EXPECT_EQ(withoutFFmpeg.remediation,
            "Install ffmpeg (`brew install ffmpeg`) or verify the media container is not corrupt or DRM-encrypted.");
  EXPECT_FALSE(withoutFFmpeg.technicalDetails);
}

// Asks the preflight for its plan first and builds the expected texts from that answer. The flag
// passed by hand has to agree with what the doctor finds: true while ffmpeg can be located, false
// once it is hidden.
TEST(MediaPlayerDoctorEngine, BridgeAndBlockedPlansFollowThePreflight) {
  STREVIO_SAMPLE_OR_SKIP(mkv, test::SampleMedia::videoWithAudioMKV);
  const auto report = PartialMediaPreflightEngine::inspectLocalFile(platform::Url::fileURL(mkv), true);
  // Stops here on any other plan, since the reason is dereferenced further down.
  ASSERT_EQ(report.recommendedPlan.kind(), PartialMediaPlaybackPlan::Kind::liveStreamBridge);
  const auto bridged = runTargetCheck(mkv);
  EXPECT_EQ(bridged.status, StrevioDoctorSeverity::pass);
  EXPECT_EQ(bridged.detail, fmt::format("Media '{}' ready via Live HLS Bridge [{}, reason={}].",
                                        test::sampleFileName(test::SampleMedia::videoWithAudioMKV),
                                        report.effectiveContainerLabel(), report.recommendedPlan.reason()->rawValue()));
  EXPECT_FALSE(bridged.remediation);
  // Both flags are written out as false because the sample is a complete file with an ordinary
  // extension; the sizes come from the preflight report.
  EXPECT_EQ(bridged.technicalDetails, fmt::format("logical={} allocated={} sparse=false incompleteExt=false",
                                                  report.logicalSizeBytes, report.allocatedSizeBytes));

  // Without ffmpeg the same file cannot play at all; the diagnostic's own texts are passed through.
  ScopedNoFFmpeg noFFmpeg;
  const auto blockedReport = PartialMediaPreflightEngine::inspectLocalFile(platform::Url::fileURL(mkv), false);
  // The diagnostic is dereferenced on the next line, so the plan must be known to be blocked
  // first.
  ASSERT_EQ(blockedReport.recommendedPlan.kind(), PartialMediaPlaybackPlan::Kind::blocked);
  const auto& diagnostic = *blockedReport.recommendedPlan.diagnostic();
  const auto blocked = runTargetCheck(mkv);
  // The severity follows the diagnostic: a file that may become playable as more data arrives is a
  // warning, any other blocked file a failure.
  EXPECT_EQ(blocked.status,
            diagnostic.canRetryWhenMoreDataArrives ? StrevioDoctorSeverity::warning : StrevioDoctorSeverity::fail);
  EXPECT_EQ(blocked.detail, diagnostic.title + " \u2014 " + diagnostic.measuredCause);
  EXPECT_EQ(blocked.remediation, diagnostic.remediation);
  EXPECT_EQ(blocked.technicalDetails, diagnostic.technicalDetails);
}

TEST(MediaPlayerDoctorEngine, BlockedPlanThatMayRecoverIsOnlyAWarning) {
  TemporaryDirectory folder;
  // A head of zeros: the download has not reached the start of the file yet.
  const std::string path = folder.write("waiting.mp4", std::string(300000, '\0'));
  const auto report = PartialMediaPreflightEngine::inspectLocalFile(platform::Url::fileURL(path), true);
  // The order matters: the diagnostic is dereferenced only once the plan is known to be blocked. A
  // different verdict skips the test, because the doctor's mapping is under test here, not the
  // preflight's judgement.
  if (report.recommendedPlan.kind() != PartialMediaPlaybackPlan::Kind::blocked ||
      !report.recommendedPlan.diagnostic()->canRetryWhenMoreDataArrives) {
    GTEST_SKIP() << "the preflight does not block this file as retryable";
  }
  const auto check = runTargetCheck(path);
  EXPECT_EQ(check.status, StrevioDoctorSeverity::warning);
  EXPECT_EQ(check.detail, report.recommendedPlan.diagnostic()->title + " \u2014 " +
                              report.recommendedPlan.diagnostic()->measuredCause);
}

// Covers both directions: what is written, that reading it back gives an equal report, and which
// damaged documents are refused.
TEST(MediaPlayerDoctorEngine, ReportAndCheckJsonRoundTrip) {
  StrevioDoctorReport report;
  report.overallStatus = StrevioDoctorSeverity::warning;
  report.healthScore = 90;
  report.summary = "Warning (90/100)";
  report.playlistCount = 2;
  report.checks = {StrevioDoctorCheck{"a", "A", StrevioDoctorSeverity::warning, "d", "fix", "k=v"},
                   StrevioDoctorCheck{"b", "B", StrevioDoctorSeverity::pass, "d", std::nullopt, std::nullopt}};
  report.checkedAt = test::kFixedDate;
  const auto json = report.toJson();
  // Comparing the exact dump shows that empty optionals are left out instead of being written as
  // null.
  EXPECT_EQ(json["checks"][1].dump(), R"({"detail":"d","id":"b","status":"pass","title":"B"})");
  EXPECT_EQ(json["checkedAt"], "2024-05-01T12:00:00Z");
  EXPECT_EQ(StrevioDoctorReport::fromJson(json), report);

  // Reading is more lenient than writing: an explicit null is accepted and means the same as a
  // missing key.
  auto nulls = json["checks"][1];
  nulls["remediation"] = nullptr;
  nulls["technicalDetails"] = nullptr;
  EXPECT_EQ(StrevioDoctorCheck::fromJson(nulls), report.checks[1]);
  // Each variant is a fresh copy of good JSON, so the one altered field must be what causes the
  // error. An unknown status throws instead of falling back to a default.
  auto badStatus = json["checks"][0];
  badStatus["status"] = "ok";
  EXPECT_THROW(StrevioDoctorCheck::fromJson(badStatus), platform::JsonDecodingError);
  auto missing = json;
  // Unlike the optional texts of a check, the report's time is required.
  missing.erase("checkedAt");
  EXPECT_THROW(StrevioDoctorReport::fromJson(missing), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
