/*
 * Drives a PartialMediaStreamBridge through starting, stopping, tearing down, failed attempts and
 * the sweep of old session folders, and checks what it publishes and what it leaves behind. Shell
 * scripts take the place of ffmpeg and ffprobe, and the fixture records states and callbacks for a
 * test to compare. Where a test needs a running session, it calls start first and then
 * Access::beginStreaming, which cancels the real first stage and sets up a pass, a folder and a
 * server session by hand. Background work shows its effect only while a test serves the main queue
 * or drains the server's queue, so those waits come before the checks that depend on them.
 */
#include "StrevioCore/Services/PartialMediaStreamBridge.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

#include <fcntl.h>
#include <chrono>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "StrevioCore/Engine/PartialMediaDiagnosticCode.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "StrevioCore/Services/BridgeSessionLock.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "tests/StrevioCore/Services/PartialMediaStreamBridgePipelineSupport.h"
#include "tests/StrevioCore/Services/PartialMediaStreamBridgeTestAccess.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using namespace std::chrono_literals;
using Access = PartialMediaStreamBridgeTestAccess;
using tarn::TarnLanguage;
using test::ScopedHome;
using test::serveMainQueueUntil;

// ---- fixtures ----

// Everything a bridge test needs: a private home, English texts, a logger inside the home, and a
// record of every published state and callback.
class BridgeFixture {
 public:
  // The language is set here because the expected stage texts are compared word for word in
  // English. A test for another language must switch after the fixture is made, or this line
  // undoes the switch.
  BridgeFixture() {
    TarnLanguage::setCurrent(TarnLanguage::en);
    logger_ = std::make_shared<tarn::TarnAppLogger>("StrevioBridgeTest",
                                                    platform::Url::fileURL(home_.root().path() + "/logs", true),
                                                    1 << 20, 1, tarn::TarnAppLogger::VersionProvider{});
  }

  // The callbacks capture this fixture, so it must outlive the bridge; tests declare the fixture
  // first for that reason. A second call replaces the subscription and empties the states, but the
  // other records carry on from the earlier bridge.
  std::unique_ptr<PartialMediaStreamBridge> makeBridge(std::optional<platform::Url> ffmpeg,
                                                       std::optional<platform::Url> ffprobe = std::nullopt) {
    PartialMediaStreamBridge::Options options;
    options.logger = logger_;
    // The bridge is given the manual clock, so file ages have to be set relative to now() of this
    // fixture and not to the time of the machine.
    options.clock = &clock_;
    auto bridge = std::make_unique<PartialMediaStreamBridge>(std::move(ffmpeg), std::move(ffprobe), options);
    subscription_ = bridge->subscribeToState([this](const PartialBridgeState& state) { states.push_back(state); });
    states.clear();  // the current state delivered at subscription
    bridge->onFailed = [this](const PartialMediaDiagnostic& diagnostic) { failures.push_back(diagnostic); };
    bridge->onReadyToPlay = [this](const platform::Url& url, const PartialBridgeLiveStatus&,
                                   const std::optional<BridgeMediaProbe>&) { readyURLs.push_back(url); };
    bridge->onStatusUpdated = [this](const PartialBridgeLiveStatus&) { ++statusUpdates; };
    bridge->onExtractedSubtitles = [this](const std::vector<SubtitleTrack>& tracks) {
      subtitleDeliveries.push_back(tracks);
    };
    return bridge;
  }

  // A shell script in the home folder, executable.
  platform::Url writeTool(const std::string& name, const std::string& body) const {
    // The interpreter line is put in front here, so callers pass only the commands. Writing the
    // same name again replaces the earlier tool, so tools used side by side need different names.
    const std::string path = home_.root().write("tools/" + name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return platform::Url::fileURL(path);
  }
  platform::Url sourceFile(const std::string& name, const std::string& bytes = "media bytes") const {
    return platform::Url::fileURL(home_.root().write("media/" + name, bytes));
  }
  // Only works out the path. Tests that need the folder to exist call ensure, and tests that
  // expect no folder can ask for its path without making one.
  std::string temporaryRoot() const {
    return platform::PerUserTemporaryRoot::location(PartialMediaStreamBridge::kTemporaryRootName);
  }
  const ScopedHome& home() const { return home_; }
  double now() const { return clock_.now().timeIntervalSince1970(); }

  std::vector<PartialBridgeState> states;
  std::vector<PartialMediaDiagnostic> failures;
  std::vector<platform::Url> readyURLs;
  int statusUpdates = 0;
  std::vector<std::vector<SubtitleTrack>> subtitleDeliveries;

 private:
  // Declared before the logger, so it is destroyed after the fixture has let go of the logger that
  // writes inside this home.
  ScopedHome home_;
  platform::ManualClock clock_{platform::Date::now()};
  std::shared_ptr<tarn::TarnAppLogger> logger_;
  // Kept as a member so that states go on being recorded after makeBridge returns.
  platform::Published<PartialBridgeState>::Subscription subscription_;
};

// Writes the file, making its folders.
void writeFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  platform::FileIO::writeFileAtomically(path, bytes);
}

// The sizes agree with each other, as 400,000 of 1,000,000 bytes is the fraction 0.4. They match
// no file the tests write, so finding them in the bridge proves that they came from the report and
// not from the disk.
PartialMediaPreflightReport preflightReport(const platform::Url& url, bool growing) {
  PartialMediaPreflightReport report{.url = url};
  report.fileExists = true;
  report.logicalSizeBytes = 1'000'000;
  report.allocatedSizeBytes = 400'000;
  report.isSparseAllocated = true;
  report.estimatedDownloadedFraction = 0.4;
  report.detectedContainer = DetectedMediaContainer::matroska;
  report.isLikelyIncompleteOrGrowing = growing;
  return report;
}

// ---- no ffmpeg ----

TEST(PartialMediaStreamBridge, WithoutFFmpegStartFailsAtOnceWithTheLabelOfTheExtension) {
  struct Row {
    const char* name;
    const char* label;
  };
  const Row rows[] = {
      {"movie.mkv", "MKV"},
      {"movie", "MEDIA"},
      // This branch takes the plain extension: the download is named after its wrapper.
      {"film.mkv.part", "PART"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BridgeFixture fixture;
    auto bridge = fixture.makeBridge(std::nullopt);
    EXPECT_FALSE(bridge->isFFmpegAvailable());
    const platform::Url source = fixture.sourceFile(row.name);
    // The main queue is not served between this call and the checks, so the failure has to be
    // published before start returns.
    bridge->start(source, PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
    const PartialMediaDiagnostic expected =
        PartialMediaPreflightEngine::ffmpegRequiredDiagnostic(row.label, source.path());
    // Start first ends whatever was there, which publishes idle, and only then fails. The state
    // delivered at subscription is not counted, as makeBridge has cleared it.
    ASSERT_EQ(fixture.states.size(), 2u);
    EXPECT_EQ(fixture.states[0], PartialBridgeState::idle());
    EXPECT_EQ(fixture.states[1], PartialBridgeState::failed(expected));
    EXPECT_EQ(bridge->state(), PartialBridgeState::failed(expected));
    EXPECT_EQ(expected.code, PartialMediaDiagnosticCode::ffmpegRequired);
    ASSERT_EQ(fixture.failures.size(), 1u);
    EXPECT_EQ(fixture.failures[0], expected);
    EXPECT_FALSE(Access::hasBridgeTask(*bridge));
    EXPECT_EQ(Access::activeSourceURL(*bridge), std::nullopt) << "no active field is set";
    EXPECT_FALSE(std::filesystem::exists(fixture.temporaryRoot())) << "nothing is made on disk";
  }
}

TEST(PartialMediaStreamBridge, WithoutFFmpegAPreflightReportGivesItsContainerLabel) {
  BridgeFixture fixture;
  auto bridge = fixture.makeBridge(std::nullopt);
  // The extension alone would suggest BIN. The report describes a matroska file, and the expected
  // diagnostic takes its label from the report.
  const platform::Url source = fixture.sourceFile("download.bin");
  const PartialMediaPreflightReport report = preflightReport(source, true);
  bridge->start(source, PartialMediaBridgeReason::sparsePreallocatedFile, report);
  ASSERT_EQ(fixture.failures.size(), 1u);
  EXPECT_EQ(fixture.failures[0],
            PartialMediaPreflightEngine::ffmpegRequiredDiagnostic(report.effectiveContainerLabel(), source.path()));
}

// ---- preparing ----

TEST(PartialMediaStreamBridge, StartPublishesPreparingWithTheStageTextOfTheSource) {
  struct Row {
    const char* name;
    PartialMediaBridgeReason reason;
    std::optional<bool> preflightGrowing;  // nullopt: no report
    // The expected flag, which also selects the stage text: true for the inspecting text, false
    // for the probing one. It is true when either the reason or the report marks the file as
    // unfinished.
    bool partial;
    const char* label;
  };
  // With a program available the label looks through a wrapper extension: film.mkv.part gives MKV
  // here, but PART when ffmpeg is missing. film.part has no inner extension, so PART remains. A
  // report outranks the extension, which is why movie.avi with a matroska report gives MKV.
  const Row rows[] = {
      {"movie.mkv", PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt, false, "MKV"},
      // The reason decides over a report that says not growing.
      {"movie.mkv", PartialMediaBridgeReason::activelyGrowingFile, false, true, "MKV"},
      {"movie.avi", PartialMediaBridgeReason::nonNativeLocalContainer, true, true, "MKV"},
      {"film.mkv.part", PartialMediaBridgeReason::incompleteDownloadExtension, std::nullopt, true, "MKV"},
      {"film.part", PartialMediaBridgeReason::incompleteDownloadExtension, std::nullopt, true, "PART"},
      {"stream", PartialMediaBridgeReason::nonNativeRemoteStream, std::nullopt, false, "STREAM"},
      {"movie.mkv", PartialMediaBridgeReason::avPlayerFailureFallback, std::nullopt, false, "MKV"},
  };
  const std::string inspecting = "Inspecting partial media & codec structure\u2026";
  const std::string probing = "Probing media streams for instant playback\u2026";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + std::string(" ") + std::string(row.reason.rawValue()));
    BridgeFixture fixture;
    auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exit 0\n"));
    EXPECT_TRUE(bridge->isFFmpegAvailable());
    // 5000 bytes differ from the 1,000,000 in the report, so the size checks below can tell which
    // of the two sources start has used.
    const platform::Url source = fixture.sourceFile(row.name, std::string(5000, 'x'));
    std::optional<PartialMediaPreflightReport> report;
    if (row.preflightGrowing) report = preflightReport(source, *row.preflightGrowing);
    bridge->start(source, row.reason, report);
    // Nothing serves the main queue in this loop, so these are the states start publishes itself,
    // before the first stage can add any.
    ASSERT_EQ(fixture.states.size(), 2u);
    EXPECT_EQ(fixture.states[0], PartialBridgeState::idle());
    EXPECT_EQ(fixture.states[1],
              PartialBridgeState::preparing(row.name, row.partial ? inspecting : probing, 0.18, row.partial));
    EXPECT_EQ(Access::containerLabel(*bridge), row.label);
    EXPECT_TRUE(Access::hasBridgeTask(*bridge));
    if (report) {
      // With a report, its sizes become the baseline and the file is not measured in their place.
      EXPECT_EQ(Access::logicalSize(*bridge), 1'000'000);
      EXPECT_EQ(Access::allocatedSize(*bridge), 400'000);
      EXPECT_EQ(Access::downloadedFraction(*bridge), 0.4);
    } else {
      const auto sizes = Access::statSizes(source);
      ASSERT_TRUE(sizes.has_value());
      EXPECT_EQ(Access::logicalSize(*bridge), 5000);
      // The allocated size depends on the file system, so it is compared with a fresh measurement
      // and not with a fixed number. No fraction is known without a report, hence nullopt below.
      EXPECT_EQ(Access::allocatedSize(*bridge), sizes->allocated);
      EXPECT_EQ(Access::downloadedFraction(*bridge), std::nullopt);
    }
    EXPECT_TRUE(fixture.failures.empty());
  }
}

TEST(PartialMediaStreamBridge, PreparingTextsAreTurkishInTurkish) {
  BridgeFixture fixture;
  // Has to follow the fixture, whose constructor selects English.
  TarnLanguage::setCurrent(TarnLanguage::tr);
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exit 0\n"));
  bridge->start(fixture.sourceFile("a.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  bridge->start(fixture.sourceFile("b.mkv.part"), PartialMediaBridgeReason::incompleteDownloadExtension, std::nullopt);
  // Two starts give two states each: idle and preparing for a.mkv at 0 and 1, then idle and
  // preparing for b.mkv.part at 2 and 3. That is why the texts are looked up at the odd indexes.
  ASSERT_EQ(fixture.states.size(), 4u);
  EXPECT_EQ(fixture.states[1],
            PartialBridgeState::preparing(
                "a.mkv", "Anl\u0131k oynatma i\u00e7in medya ak\u0131\u015flar\u0131 inceleniyor\u2026", 0.18, false));
  EXPECT_EQ(
      fixture.states[3],
      PartialBridgeState::preparing(
          "b.mkv.part", "Yar\u0131m medya ba\u015fl\u0131\u011f\u0131 ve kodek yap\u0131s\u0131 inceleniyor\u2026",
          0.18, true));
  // The language is set through a static call and is not tied to this fixture, so it is put back
  // for whatever runs next.
  TarnLanguage::setCurrent(TarnLanguage::en);
}

TEST(PartialMediaStreamBridge, ANonFileSourceHasNoSizes) {
  BridgeFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exit 0\n"));
  bridge->start(*platform::Url::parse("https://example.invalid/live/channel.ts"),
                PartialMediaBridgeReason::nonNativeRemoteStream, std::nullopt);
  // A remote source cannot be measured on disk, so both baselines are zero rather than missing.
  // The label still comes from the extension in the path of the URL.
  EXPECT_EQ(Access::logicalSize(*bridge), 0);
  EXPECT_EQ(Access::allocatedSize(*bridge), 0);
  EXPECT_EQ(Access::containerLabel(*bridge), "TS");
}

// ---- stopping ----

TEST(PartialMediaStreamBridge, StopSessionOnAnIdleBridgePublishesIdleAgainAndDeletesNothing) {
  BridgeFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exit 0\n"));
  // A folder this bridge never owned. Stopping must delete only the bridge's own session folder,
  // not others that share the root.
  const std::string kept = fixture.temporaryRoot() + "/aaaaaaaaaaaa";
  platform::PerUserTemporaryRoot::ensure(PartialMediaStreamBridge::kTemporaryRootName);
  platform::FileIO::createDirectories(kept);
  const platform::Uuid before = Access::generation(*bridge);
  bridge->stopSession();
  bridge->stopSession();
  // Idle is published on each stop, even though the state is idle already; equal states are not
  // merged.
  EXPECT_EQ(fixture.states, (std::vector<PartialBridgeState>{PartialBridgeState::idle(), PartialBridgeState::idle()}));
  // Stopping changes the generation even without a session, so a result that carries the earlier
  // generation can be recognised as late.
  EXPECT_NE(Access::generation(*bridge), before);
  EXPECT_FALSE(Access::hasBridgeTask(*bridge));
  // The condition is never true, so this simply serves the queue for the full 50 ms and gives a
  // wrongly queued deletion the chance to show itself.
  serveMainQueueUntil([] { return false; }, 50ms);
  EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST(PartialMediaStreamBridge, StartWhileStreamingEndsTheOldPassFolderAndServerSession) {
  BridgeFixture fixture;
  // With exec the shell becomes the sleep, so the process identifier checked below is that of the
  // sleep itself and ending it leaves no child behind.
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exec sleep 30\n"));
  const platform::Url source = fixture.sourceFile("movie.mkv");
  bridge->start(source, PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  const Access::StreamingSession old = Access::beginStreaming(*bridge, *bridge->ffmpegURL(), {});
  const pid_t oldPid = old.process->processIdentifier();
  ASSERT_TRUE(test::processExists(oldPid));
  ASSERT_EQ(fixture.readyURLs.size(), 1u);
  const uint16_t port = Access::server(*bridge).boundPort();
  const std::string playlistPath = old.playlistURL.path();
  // Shows that the path is served while the session lives; without this, the 404 at the end would
  // prove nothing.
  ASSERT_EQ(test::httpStatusLine(port, playlistPath), "HTTP/1.1 200 OK");

  // A late result of the old session, on its way while the new one starts.
  const platform::Url slowProbe =
      fixture.writeTool("ffprobe", "sleep 0.3\necho '{\"streams\":[{\"index\":2,\"codec_name\":\"subrip\"}]}'\n");
  // The empty loop leaves the last argument in the variable last, which is where the tool is asked
  // to write its output. The script then writes one valid subtitle there, so the extraction has
  // something to deliver.
  const platform::Url writer = fixture.writeTool(
      "ffmpeg-srt", "for last; do :; done\nprintf '1\\n00:00:01,000 --> 00:00:02,000\\nOld\\n' > \"$last\"\n");
  // Started with the generation of the old session. The probe sleeps for 0.3 seconds, so its
  // result arrives after the next start has replaced that generation.
  Access::startBackgroundSubtitleExtraction(*bridge, old.generation, source, old.rootDir, writer, slowProbe);
  // Cleared so that index 0 is the first state published by the second start.
  fixture.states.clear();

  bridge->start(fixture.sourceFile("next.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_EQ(fixture.states.size(), 2u);
  EXPECT_EQ(fixture.states[0], PartialBridgeState::idle());
  EXPECT_TRUE(fixture.states[1].isPreparing());
  EXPECT_FALSE(Access::hasActiveProcess(*bridge));
  EXPECT_EQ(Access::activeSessionID(*bridge), std::nullopt);
  EXPECT_EQ(Access::activeRootDir(*bridge), std::nullopt);
  // Termination has only been requested at this point. The wait that follows covers the time the
  // process needs to exit.
  EXPECT_TRUE(old.process->isTerminated());

  EXPECT_TRUE(old.process->waitForExit(10)) << "the old pass ends";
  EXPECT_FALSE(test::processExists(oldPid));
  EXPECT_TRUE(serveMainQueueUntil([&] { return !std::filesystem::exists(old.rootDir.path()); }, 10s))
      << "the old folder is deleted in the background";
  // The old session is removed from the server on the server's own queue. Without this wait the
  // request below could arrive before the removal and still get a 200.
  Access::drainServerQueue(*bridge);
  EXPECT_EQ(test::httpStatusLine(port, playlistPath), "HTTP/1.1 404 Not Found");
  // Long enough for the old extraction to finish and try to deliver.
  serveMainQueueUntil([] { return false; }, 800ms);
  EXPECT_TRUE(fixture.subtitleDeliveries.empty());
  EXPECT_EQ(fixture.readyURLs.size(), 1u);
  EXPECT_EQ(fixture.statusUpdates, 0);
  EXPECT_TRUE(fixture.failures.empty());
  // Only the new session's first stage may have published since: it stays preparing, as its pass
  // writes nothing.
  for (std::size_t index = 2; index < fixture.states.size(); ++index) {
    // Indexes 0 and 1 were checked above, so the loop begins at 2. Anything other than preparing
    // would have to stem from the old session.
    EXPECT_TRUE(fixture.states[index].isPreparing()) << "no state of the old session follows";
  }
  bridge->stopSession();
}

TEST(PartialMediaStreamBridge, TearDownStopsTheServerAndALaterStartStillWorks) {
  BridgeFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exec sleep 30\n"));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  const Access::StreamingSession session = Access::beginStreaming(*bridge, *bridge->ffmpegURL(), {});
  bridge->tearDown();
  EXPECT_EQ(bridge->state(), PartialBridgeState::idle());
  // The server stops on its own queue, so its port is read only after that queue has been drained.
  Access::drainServerQueue(*bridge);
  EXPECT_EQ(Access::server(*bridge).boundPort(), 0);
  EXPECT_TRUE(session.process->waitForExit(10));
  bridge->start(fixture.sourceFile("again.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  const Access::StreamingSession again = Access::beginStreaming(*bridge, *bridge->ffmpegURL(), {});
  // Port 0 stood for a stopped server above; the new session has brought the listener up again.
  // The port is asked for anew because it need not be the one used before.
  EXPECT_NE(Access::server(*bridge).boundPort(), 0);
  EXPECT_EQ(test::httpStatusLine(Access::server(*bridge).boundPort(), again.playlistURL.path()), "HTTP/1.1 200 OK");
  bridge->stopSession();
}

TEST(PartialMediaStreamBridge, DestroyingTheBridgeEndsItsPassAndFolder) {
  BridgeFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exec sleep 30\n"));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  const Access::StreamingSession session = Access::beginStreaming(*bridge, *bridge->ffmpegURL(), {});
  // Puts a file below the session folder, so the destructor has to remove a whole tree and not
  // just empty folders.
  writeFile(session.rootDir.path() + "/p0/segment0.ts", "segment");
  const pid_t pid = session.process->processIdentifier();
  ASSERT_TRUE(test::processExists(pid));
  fixture.states.clear();

  bridge.reset();  // no tearDown
  // Checked straight after reset, without serving any queue, so the deletion has to finish inside
  // the destructor. Replacing a session by a new start differs: there the folder is deleted in the
  // background.
  EXPECT_FALSE(std::filesystem::exists(session.rootDir.path())) << "the folder goes before the bridge is gone";
  EXPECT_TRUE(session.process->isTerminated());
  EXPECT_TRUE(session.process->waitForExit(10));
  EXPECT_FALSE(test::processExists(pid));
  // Gives anything still queued by the destroyed bridge time to run before the silence is checked.
  serveMainQueueUntil([] { return false; }, 50ms);
  EXPECT_TRUE(fixture.states.empty()) << "a bridge being destroyed publishes nothing";
}

TEST(PartialMediaStreamBridge, APendingTaskOfADestroyedBridgeEndsSilently) {
  BridgeFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exit 0\n"));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  bridge.reset();
  // The pipeline task was queued before the bridge went away.
  serveMainQueueUntil([] { return false; }, 50ms);
  EXPECT_TRUE(fixture.failures.empty());
}

// ---- failed attempts ----

TEST(PartialMediaStreamBridge, CleanupFailedAttemptOfAnotherSessionLeavesTheActiveFieldsAlone) {
  BridgeFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exec sleep 30\n"));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  const Access::StreamingSession active = Access::beginStreaming(*bridge, *bridge->ffmpegURL(), {});
  // A second session is registered beside the active one under its own identifier and folder, as
  // if an attempt had failed while another session was current.
  const std::string failedID = Access::makeSessionID();
  const platform::Url failedDir = Access::sessionDirectory(failedID);
  writeFile(failedDir.path() + "/p0/stream.m3u8", "#EXTM3U\n");
  const platform::Url failedURL = Access::server(*bridge).registerSession(failedID, failedDir, false);
  const uint16_t port = Access::server(*bridge).boundPort();
  // Both sessions share one server, so the same port answers for each and only the path tells them
  // apart.
  ASSERT_EQ(test::httpStatusLine(port, failedURL.path()), "HTTP/1.1 200 OK");
  const std::size_t statesBefore = fixture.states.size();

  // The cleanup is a coroutine, so it is run to its end here. The server no longer serves the
  // session and the folder is gone once it completes, which is why no drain or wait follows.
  platform::MainQueue::runUntilComplete(Access::cleanupFailedAttempt(*bridge, failedID, failedDir));
  EXPECT_EQ(test::httpStatusLine(port, failedURL.path()), "HTTP/1.1 404 Not Found");
  EXPECT_FALSE(std::filesystem::exists(failedDir.path()));
  EXPECT_EQ(Access::activeSessionID(*bridge), active.sessionID);
  EXPECT_EQ(Access::activeRootDir(*bridge), active.rootDir);
  EXPECT_EQ(Access::activePlaylistURL(*bridge), active.playlistURL);
  // Cleaning up publishes nothing. Reporting the failure is left to the caller.
  EXPECT_EQ(fixture.states.size(), statesBefore);

  // The active session's own cleanup forgets it, and leaves the state alone.
  platform::MainQueue::runUntilComplete(Access::cleanupFailedAttempt(*bridge, active.sessionID, active.rootDir));
  EXPECT_EQ(Access::activeSessionID(*bridge), std::nullopt);
  EXPECT_EQ(Access::activeRootDir(*bridge), std::nullopt);
  EXPECT_EQ(Access::activePlaylistURL(*bridge), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(active.rootDir.path()));
  EXPECT_EQ(fixture.states.size(), statesBefore);
  bridge->stopSession();
}

// ---- the sweep ----

void setModificationTime(const std::string& path, double secondsSince1970) {
  timeval times[2];
  times[0].tv_sec = static_cast<time_t>(secondsSince1970);
  times[0].tv_usec = 0;
  times[1] = times[0];
  ASSERT_EQ(::lutimes(path.c_str(), times), 0) << path;
}

TEST(PartialMediaStreamBridge, SweepDeletesEntriesOlderThanTwoHoursAndKeepsTheRest) {
  BridgeFixture fixture;
  const std::string root = platform::PerUserTemporaryRoot::ensure(PartialMediaStreamBridge::kTemporaryRootName);
  // A fixed time is enough, because the sweep is called directly and takes its notion of now as an
  // argument.
  const double now = 1'800'000'000;
  writeFile(root + "/old000000000/p0/segment0.ts", "old");
  writeFile(root + "/recent000000/p0/segment0.ts", "recent");
  platform::FileIO::writeFileAtomically(root + "/.hidden-old", "hidden");
  platform::FileIO::writeFileAtomically(root + "/stray-old.txt", "file");
  // The limit used below is 7200 seconds. This folder is 3 hours or 10,800 seconds old and goes,
  // while the recent one at 3600 seconds stays. Both loose files are 5 hours old, so only the
  // leading dot explains why one of them is kept.
  setModificationTime(root + "/old000000000", now - 3 * 3600);
  setModificationTime(root + "/recent000000", now - 3600);
  setModificationTime(root + "/.hidden-old", now - 5 * 3600);
  setModificationTime(root + "/stray-old.txt", now - 5 * 3600);

  Access::sweepStaleTempDirectories(platform::Date(now), 7200);
  EXPECT_FALSE(std::filesystem::exists(root + "/old000000000"));
  EXPECT_FALSE(std::filesystem::exists(root + "/stray-old.txt"));
  EXPECT_TRUE(std::filesystem::exists(root + "/recent000000/p0/segment0.ts"));
  EXPECT_TRUE(std::filesystem::exists(root + "/.hidden-old"));
}

TEST(PartialMediaStreamBridge, SweepKeepsAnOldSessionFolderWhileItsLockIsHeld) {
  BridgeFixture fixture;
  const std::string root = platform::PerUserTemporaryRoot::ensure(PartialMediaStreamBridge::kTemporaryRootName);
  const double now = 1'800'000'000;
  // A session of another process whose passes write into p0 only, so its own date stays old.
  const std::string folder = root + "/inuse0000000";
  writeFile(folder + "/p0/segment0.ts", "live");
  // The lock is held by this optional, so the reset further down is what gives it up.
  std::optional<BridgeSessionLock> lock = BridgeSessionLock::acquire(folder);
  ASSERT_TRUE(lock.has_value());
  EXPECT_TRUE(BridgeSessionLock::isHeld(folder));
  // Dated after the lock is taken, so that nothing done to the folder while locking can make it
  // look recent. At 3 hours it is past the limit, and only the held lock keeps it.
  setModificationTime(folder, now - 3 * 3600);
  Access::sweepStaleTempDirectories(platform::Date(now), 7200);
  EXPECT_TRUE(std::filesystem::exists(folder + "/p0/segment0.ts"));
  // Once its owner has gone, the folder is a leftover like any other.
  lock.reset();
  EXPECT_FALSE(BridgeSessionLock::isHeld(folder));
  // Dated again, since giving up the lock may have touched the folder. The same age now leads to
  // deletion, which shows that the lock made the difference.
  setModificationTime(folder, now - 3 * 3600);
  Access::sweepStaleTempDirectories(platform::Date(now), 7200);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(PartialMediaStreamBridge, SweepRunsWhenABridgeIsMadeAndDoesNothingWithoutARoot) {
  BridgeFixture fixture;
  {
    // No root yet: nothing happens and nothing is created.
    auto bridge = fixture.makeBridge(std::nullopt);
    // Leaves time for the sweep queued by the new bridge, so that the absence of the root is
    // meaningful.
    serveMainQueueUntil([] { return false; }, 50ms);
    EXPECT_FALSE(std::filesystem::exists(fixture.temporaryRoot()));
  }
  const std::string root = platform::PerUserTemporaryRoot::ensure(PartialMediaStreamBridge::kTemporaryRootName);
  platform::FileIO::createDirectories(root + "/stale0000000");
  // Measured from the fixture's clock, because the sweep of a new bridge uses the clock passed in
  // its options.
  setModificationTime(root + "/stale0000000", fixture.now() - 3 * 3600);
  auto bridge = fixture.makeBridge(std::nullopt);
  // The sweep runs in the background, so the test serves the queue until the folder has gone, for
  // at most 10 seconds.
  EXPECT_TRUE(serveMainQueueUntil([&] { return !std::filesystem::exists(root + "/stale0000000"); }, 10s));
}

TEST(PartialMediaStreamBridge, SweepLeavesAPlantedLinkAndWhatItPointsTo) {
  BridgeFixture fixture;
  const std::string elsewhere = fixture.home().root().path() + "/elsewhere";
  writeFile(elsewhere + "/precious/file.txt", "keep");
  // Dated to 1000 seconds after the start of 1970, far past any age limit, so a sweep that
  // followed the link would delete this folder.
  setModificationTime(elsewhere + "/precious", 1'000);
  // The link takes the place of the root itself, not of an entry inside it. Nothing in this test
  // may make the root beforehand, or creating the link would fail.
  std::filesystem::create_directory_symlink(elsewhere, fixture.temporaryRoot());
  Access::sweepStaleTempDirectories(platform::Date(1'800'000'000), 7200);
  EXPECT_TRUE(std::filesystem::exists(elsewhere + "/precious/file.txt"));
}

// ---- helpers ----

TEST(PartialMediaStreamBridge, StatSizesGivesLogicalAndAllocatedBytes) {
  BridgeFixture fixture;
  const std::string sparse = fixture.home().root().path() + "/sparse.bin";
  {
    const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extends the file to 8 MiB, or 8,388,608 bytes, without writing data, so the logical size
    // grows while hardly any blocks are used. The single byte written next makes the file hold
    // some data as well.
    ASSERT_EQ(::ftruncate(fd, 8 * 1024 * 1024), 0);
    ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
    ::close(fd);
  }
  const auto sizes = Access::statSizes(platform::Url::fileURL(sparse));
  ASSERT_TRUE(sizes.has_value());
  EXPECT_EQ(sizes->logical, 8 * 1024 * 1024);
  EXPECT_LT(sizes->allocated, sizes->logical);
  struct stat info {};
  ASSERT_EQ(::stat(sparse.c_str(), &info), 0);
  // st_blocks counts units of 512 bytes whatever the block size of the file system, so 8 blocks
  // would mean 4096 allocated bytes.
  EXPECT_EQ(sizes->allocated, static_cast<int64_t>(info.st_blocks) * 512);
  // A path with dot segments is standardized first.
  const platform::Url dotted = platform::Url::fileURL(fixture.home().root().path() + "/home/../sparse.bin");
  EXPECT_EQ(Access::statSizes(dotted), sizes);
  EXPECT_EQ(Access::statSizes(platform::Url::fileURL(fixture.home().root().path() + "/missing")), std::nullopt);
  // The helper reports a missing or remote file as nullopt. It is start that turns this into zeros
  // for a remote source.
  EXPECT_EQ(Access::statSizes(*platform::Url::parse("https://example.invalid/a.mkv")), std::nullopt);
}

TEST(PartialMediaStreamBridge, SessionIDsAreTwelveLowerCaseHexDigitsAndFoldersLiveInThePrivateRoot) {
  BridgeFixture fixture;
  const std::string first = Access::makeSessionID();
  EXPECT_EQ(first.size(), 12u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  // A second call must give a new value, because the identifier names both the server session and
  // its folder.
  EXPECT_NE(Access::makeSessionID(), first);
  const platform::Url folder = Access::sessionDirectory(first);
  EXPECT_EQ(folder.path(), fixture.temporaryRoot() + "/" + first);
  struct stat info {};
  // Asking for the session folder above has already made the root. lstat looks at the entry
  // itself, so a link in its place would not be mistaken for the folder it points to.
  ASSERT_EQ(::lstat(fixture.temporaryRoot().c_str(), &info), 0);
  // The mask keeps only the permission bits, and 0700 gives access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PartialMediaStreamBridge, ASessionFolderIsRefusedUnderAPlantedLink) {
  BridgeFixture fixture;
  const std::string elsewhere = fixture.home().root().path() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, fixture.temporaryRoot());
  // Merely asking for the folder throws, so no session gets as far as writing through the link.
  // The sweep meets the same kind of link without an error and just leaves it alone.
  EXPECT_THROW(Access::sessionDirectory(Access::makeSessionID()), platform::FileError);
}

}  // namespace
}  // namespace strevio
