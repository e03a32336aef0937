// The bridge's first stage and its growth following, with fake tools and shortened intervals.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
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
using test::PipelineFixture;
using test::serveMainQueueUntil;
using Kind = PartialGrowthRefreshOutcome::Kind;

// A fake ffmpeg that writes one two-second segment into its pass folder, then sleeps and exits.
std::string segmentWriter(const std::string& sleepSeconds, int exitCode) {
  // The loop leaves the last argument, the playlist path, in $last, and its folder is the pass
  // folder. The arguments go one per line to args-<pass>.txt beside that folder, where tests can
  // search for an option followed by its value. The segment is written before the playlist that
  // names it. The final sleep keeps the process alive so that a poll can find the segment before
  // the exit.
  return "for last; do :; done\n"
         "dir=$(dirname \"$last\")\n"
         "printf '%s\\n' \"$@\" > \"$dir/../args-$(basename \"$dir\").txt\"\n"
         "printf 'segment-bytes' > \"$dir/seg_00000.ts\"\n"
         "printf '#EXTM3U\\n#EXT-X-TARGETDURATION:2\\n#EXTINF:2.000000,\\nseg_00000.ts\\n' > \"$last\"\n"
         "sleep " +
         sleepSeconds + "\nexit " + std::to_string(exitCode) + "\n";
}

// The opening has to end with "(", since only the closing bracket and the ellipsis are added after
// the badge.
std::string stageText(const std::string& opening, BridgeEncodingProfile profile) {
  return opening + std::string(profile.displayBadge()) + ")\u2026";
}

TEST(PartialMediaStreamBridgePipeline, EveryRungFailingGivesOneClassifiedFailureAndLeavesNoFolder) {
  PipelineFixture fixture;
  const std::string failure = "[in#0] Invalid data found when processing input";
  // The message goes to standard error and no segment is written, so each profile tried fails in
  // the same way.
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "echo '" + failure + "' >&2\nexit 1\n"));
  const platform::Url source = fixture.sourceFile("movie.mkv");
  bridge->start(source, PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isFailed(bridge->state()); }, 20s));

  // Classifies the very line the script printed. Equality with the published failure therefore
  // shows that the tool's error output reached the classifier.
  const PartialMediaDiagnostic expected =
      PartialMediaPreflightEngine::classifyFFmpegFailure(failure, source, std::nullopt);
  EXPECT_EQ(bridge->state(), PartialBridgeState::failed(expected));
  ASSERT_EQ(fixture.failures.size(), 1u);
  EXPECT_EQ(fixture.failures[0], expected);
  EXPECT_TRUE(fixture.readyURLs.empty());
  const std::vector<std::string> stages = fixture.stageTexts();
  // One probing stage and then three profiles: copying, VideoToolbox and software x264. Both
  // fallbacks share one opening and differ only in the badge.
  const std::vector<std::string> wanted = {
      "Probing media streams for instant playback\u2026",
      stageText("Preparing zero-reencode live stream segments (", BridgeEncodingProfile::copyH264MPEGTS),
      stageText("Switching to fault-tolerant profile (", BridgeEncodingProfile::transcodeVideoToolboxMPEGTS),
      stageText("Switching to fault-tolerant profile (", BridgeEncodingProfile::transcodeSoftwareX264MPEGTS),
  };
  EXPECT_EQ(stages, wanted);
  // The fractions run parallel to the four stages above; the second fallback stays at 0.65 instead
  // of moving on.
  EXPECT_EQ(fixture.progressFractions(), (std::vector<double>{0.18, 0.45, 0.65, 0.65}));
  EXPECT_EQ(Access::activeSessionID(*bridge), std::nullopt);
  EXPECT_TRUE(fixture.temporaryRootIsEmpty());
  // The count of one shows that three failed profiles still make a single failure record.
  EXPECT_EQ(fixture.logLines("PartialMediaStreamBridge failed (" + std::string(expected.code.rawValue()) + "): "), 1);
}

TEST(PartialMediaStreamBridgePipeline, StageTextsAreTurkishInTurkish) {
  PipelineFixture fixture;
  // Has to follow the fixture, whose constructor sets English.
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::tr);
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exit 1\n"));
  bridge->start(fixture.sourceFile("song.mp3"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  const platform::Url video = fixture.sourceFile("movie.mkv");
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isFailed(bridge->state()); }, 20s));
  // An audio file is prepared under its own opening and with the audio-only profile; the last
  // stage is enough to show it.
  EXPECT_EQ(fixture.stageTexts().back(),
            stageText("Donan\u0131msal canl\u0131 ak\u0131\u015f k\u00f6pr\u00fcs\u00fc ba\u015flat\u0131l\u0131yor (",
                      BridgeEncodingProfile::audioOnlyAAC));
  // Clears the audio run's stages, so that the indices below count from the video run's probing
  // stage.
  fixture.clearRecords();
  bridge->start(video, PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isFailed(bridge->state()); }, 20s));
  const std::vector<std::string> stages = fixture.stageTexts();
  // Guards the indexing below: probing, copying and two fallbacks make four.
  ASSERT_EQ(stages.size(), 4u);
  EXPECT_EQ(stages[1], stageText("Kay\u0131ps\u0131z canl\u0131 ak\u0131\u015f segmentleri haz\u0131rlan\u0131yor (",
                                 BridgeEncodingProfile::copyH264MPEGTS));
  EXPECT_EQ(stages[2], stageText("Hata toleransl\u0131 profile ge\u00e7iliyor (",
                                 BridgeEncodingProfile::transcodeVideoToolboxMPEGTS));
  // The language is a static setting shared by the whole program, so it is put back for whatever
  // runs next.
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
}

TEST(PartialMediaStreamBridgePipeline, APassWithoutASegmentTimesOutAndTheTimeoutIsWhatIsClassified) {
  PipelineFixture fixture;
  // Shortens the wait for a first segment, which the sleeping tool would otherwise outlast by far.
  fixture.options.firstSegmentLimitFileSeconds = 0.3;
  // exec replaces the shell, so the process id the bridge knows is that of the sleep itself, and
  // ending it leaves no grandchild behind.
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exec sleep 30\n"));
  const platform::Url source = fixture.sourceFile("movie.mkv");
  std::vector<pid_t> pids;
  // Notes the running child's id at each published state. An id may be noted twice, which does no
  // harm because the ids are only waited for at the end.
  auto subscription = bridge->subscribeToState([&](const PartialBridgeState&) {
    if (const auto process = Access::activeProcess(*bridge)) pids.push_back(process->processIdentifier());
  });
  bridge->start(source, PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isFailed(bridge->state()); }, 20s));
  ASSERT_EQ(fixture.failures.size(), 1u);
  // The tool printed nothing, so the bridge's own timeout text takes the place of the error output
  // in the classification.
  EXPECT_EQ(fixture.failures[0], PartialMediaPreflightEngine::classifyFFmpegFailure(
                                     "Startup timeout waiting for first media segment", source, std::nullopt));
  EXPECT_TRUE(fixture.temporaryRootIsEmpty());
  EXPECT_FALSE(Access::hasActiveProcess(*bridge));
  // Clearing the active process is not proof that the child ended, so the ids themselves are
  // watched until they vanish.
  for (const pid_t pid : pids) EXPECT_TRUE(test::waitForProcessGone(pid, 10s)) << pid;
}

TEST(PartialMediaStreamBridgePipeline, ACompleteFileIsAnnouncedOnceThenCompletesAndTheServerClosesThePlaylist) {
  PipelineFixture fixture;
  // The 0.4 second sleep spans about twenty polls of 0.02 seconds, so the segment can be announced
  // while the pass is still running and completion follows as a separate step.
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", segmentWriter("0.4", 0)));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isCompleted(bridge->state()); }, 20s));
  ASSERT_EQ(fixture.readyURLs.size(), 1u);
  ASSERT_FALSE(fixture.events.empty());
  EXPECT_EQ(fixture.events.front(), "ready") << "onReadyToPlay comes before any status update";
  EXPECT_EQ(fixture.events.back(), "status");
  // A completed state still carries a live status, which holds the final figures of the stream.
  const PartialBridgeLiveStatus status = *bridge->state().liveStatus();
  EXPECT_EQ(status.readySegmentsCount, 1);
  // Comes from the script's single #EXTINF entry of 2.000000 seconds.
  EXPECT_DOUBLE_EQ(status.bufferedDurationSeconds, 2.0);
  EXPECT_FALSE(status.isActivelyFeeding);
  EXPECT_FALSE(status.isWatchingForGrowth);
  EXPECT_FALSE(status.hitIncompleteBoundary);
  EXPECT_EQ(status.profile, BridgeEncodingProfile::copyH264MPEGTS);
  // Lets work already queued for the server finish first; a playlist fetched earlier might still
  // lack its end mark.
  Access::drainServerQueue(*bridge);
  const std::string playlist = test::httpGetBody(Access::server(*bridge).boundPort(), fixture.readyURLs[0].path());
  EXPECT_NE(playlist.find("#EXT-X-ENDLIST"), std::string::npos) << playlist;
  EXPECT_EQ(fixture.logLines("PartialMediaStreamBridge ready in "), 1);
  // The badge and partial=false in the ready record show that the copying profile ran and that the
  // source was not taken for a growing one.
  EXPECT_EQ(fixture.logLines("s (COPY \u00B7 TS, partial=false)"), 1);
  EXPECT_TRUE(fixture.failures.empty());
  // Without ffprobe: no probe for the client and no subtitle extraction.
  EXPECT_FALSE(fixture.readyProbes.at(0).has_value());
  EXPECT_FALSE(Access::hasSubtitleTask(*bridge));
  bridge->stopSession();
}

// The first pass (p0) runs firstBody, every later pass laterBody.
std::string byPass(const std::string& firstBody, const std::string& laterBody) {
  // The pass folder's name tells the script which pass it is. Both bodies must end with a newline,
  // or the following else or fi would join their last line.
  return "for last; do :; done\nif [ \"$(basename \"$(dirname \"$last\")\")\" = p0 ]; then\n" + firstBody +
         "else\n" + laterBody + "fi\n";
}

TEST(PartialMediaStreamBridgePipeline, AnExitWithStatusOneAfterTheFirstSegmentIsResumedWhereItStopped) {
  PipelineFixture fixture;
  auto bridge =
      fixture.makeBridge(fixture.writeTool("ffmpeg", byPass(segmentWriter("0.3", 1), segmentWriter("0", 0))));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  // Failure ends the wait too, so a wrong outcome shows at the next assertion and not after the
  // full twenty seconds.
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isCompleted(bridge->state()) || test::isFailed(bridge->state()); },
                                  20s));
  ASSERT_TRUE(test::isCompleted(bridge->state()));
  const PartialBridgeLiveStatus status = *bridge->state().liveStatus();
  // The early exit counts as reaching the end of readable data, although the file itself is not a
  // partial download.
  EXPECT_TRUE(status.hitIncompleteBoundary);
  EXPECT_EQ(status.passCount, 2) << "the stream went on in a second pass";
  // Two seconds from p0 and two from p1.
  EXPECT_DOUBLE_EQ(status.bufferedDurationSeconds, 4.0);
  // Probing and the copying profile make two stages; a switch of profile would have added a third.
  EXPECT_EQ(fixture.stageTexts().size(), 2u) << "no other profile is tried";
  EXPECT_EQ(fixture.readyURLs.size(), 1u);
  EXPECT_TRUE(fixture.failures.empty());
  const std::string arguments = platform::FileIO::readFile(Access::activeRootDir(*bridge)->path() + "/args-p1.txt");
  // The script writes one argument per line, so this matches -ss directly followed by its value:
  // the second pass starts at the two seconds already buffered.
  EXPECT_NE(arguments.find("-ss\n2.000\n"), std::string::npos) << arguments;
  EXPECT_EQ(fixture.logLines("Live bridge pass ended early (exit status 1)"), 1);
  Access::drainServerQueue(*bridge);
  const std::string playlist = test::httpGetBody(Access::server(*bridge).boundPort(), fixture.readyURLs[0].path());
  // Both passes number their segments from zero, so only the folder prefix tells the second pass's
  // file from the first's.
  EXPECT_NE(playlist.find("p1/seg_00000.ts"), std::string::npos) << playlist;
  EXPECT_NE(playlist.find("#EXT-X-ENDLIST"), std::string::npos) << playlist;
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgePipeline, APassThatKeepsDyingWithoutProgressEndsFailedWithItsLastWords) {
  PipelineFixture fixture;
  // Keeps the run short: p0 yields its segment, and the later passes add nothing, so the allowance
  // of two attempts is used up.
  fixture.options.resumeAttemptsWithoutProgress = 2;
  auto bridge = fixture.makeBridge(fixture.writeTool(
      "ffmpeg", byPass(segmentWriter("0.3", 1), "echo '[mpegts] Packet corrupt at the resume point' >&2\nexit 1\n")));
  const platform::Url source = fixture.sourceFile("movie.mkv");
  bridge->start(source, PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isCompleted(bridge->state()) || test::isFailed(bridge->state()); },
                                  20s));
  ASSERT_TRUE(test::isFailed(bridge->state()));
  // The stream had already been announced, so this failure comes after onReadyToPlay and must not
  // cause a second announcement.
  ASSERT_EQ(fixture.readyURLs.size(), 1u);
  ASSERT_EQ(fixture.failures.size(), 1u);
  const PartialMediaDiagnostic& failure = fixture.failures[0];
  EXPECT_EQ(failure.code, PartialMediaDiagnosticCode::bridgeStartupFailed);
  EXPECT_EQ(failure.title, "The live stream stopped");
  // The position where playback data ends, the two seconds that p0 delivered.
  EXPECT_NE(failure.measuredCause.find("00:02"), std::string::npos) << failure.measuredCause;
  EXPECT_NE(failure.measuredCause.find("exit status 1"), std::string::npos) << failure.measuredCause;
  // The text comes from a resumed pass, since p0 prints nothing to standard error.
  EXPECT_NE(failure.technicalDetails.find("Packet corrupt at the resume point"), std::string::npos)
      << failure.technicalDetails;
  EXPECT_EQ(fixture.events.back(), "failed");
  EXPECT_EQ(fixture.logLines("PartialMediaStreamBridge failed (bridgeStartupFailed)"), 1);
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgePipeline, APassKilledByASignalIsResumedEvenWithStatusZeroAfterwards) {
  PipelineFixture fixture;
  auto bridge = fixture.makeBridge(
      fixture.writeTool("ffmpeg", byPass(segmentWriter("2", 0), segmentWriter("0", 0))));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  // Both conditions matter: with no announced segment the kill would hit the startup phase, and
  // with no active process there would be no id to signal.
  ASSERT_TRUE(serveMainQueueUntil([&] { return Access::hasActiveProcess(*bridge) && !fixture.readyURLs.empty(); },
                                  20s));
  ::kill(Access::activeProcess(*bridge)->processIdentifier(), SIGKILL);
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isCompleted(bridge->state()) || test::isFailed(bridge->state()); },
                                  20s));
  ASSERT_TRUE(test::isCompleted(bridge->state()));
  // The killed pass and the one that resumed it.
  EXPECT_EQ(bridge->state().liveStatus()->passCount, 2);
  EXPECT_EQ(fixture.logLines("Live bridge pass ended early (signal 9)"), 1);
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgePipeline, AGrowingLocalFileIsHandedToTheGrowthWatcherAndStaysOpen) {
  PipelineFixture fixture;
  // Overrides the fixture's 0.1 seconds, so the watcher exists but makes no attempt of its own
  // during the test.
  fixture.options.growthWatchIntervalSeconds = 1000;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", segmentWriter("0", 0)));
  bridge->start(fixture.sourceFile("film.mkv.part", std::string(300000, 'x')),
                PartialMediaBridgeReason::incompleteDownloadExtension, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil(
      [&] { return test::isStreaming(bridge->state()) && bridge->state().liveStatus()->isWatchingForGrowth; }, 20s));
  // The pass ended with status 0, yet for a growing source that means only the end of what has
  // been downloaded so far.
  EXPECT_TRUE(bridge->state().liveStatus()->hitIncompleteBoundary);
  EXPECT_TRUE(Access::hasGrowthWatcher(*bridge));
  Access::drainServerQueue(*bridge);
  const std::string playlist = test::httpGetBody(Access::server(*bridge).boundPort(), fixture.readyURLs.at(0).path());
  EXPECT_NE(playlist.find("#EXTINF"), std::string::npos) << playlist;
  // An HLS player takes a playlist without an end mark as still live and loads it again, which is
  // how later passes can reach it.
  EXPECT_EQ(playlist.find("#EXT-X-ENDLIST"), std::string::npos) << playlist;
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgePipeline, AFileThatGrewDuringItsFirstPassIsFollowedLikeADownload) {
  PipelineFixture fixture;
  fixture.options.growthWatchIntervalSeconds = 1000;
  // A recording under its final name: neither a download's ending nor sparse, but written while read.
  const std::string appendToInput =
      "input=\nprevious=\nfor argument; do [ \"$previous\" = -i ] && input=$argument; previous=$argument; done\n"
      "head -c 300000 /dev/zero >> \"$input\"\n";
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", appendToInput + segmentWriter("0", 0)));
  bridge->start(fixture.sourceFile("recording.mkv", std::string(1000, 'x')),
                PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil(
      [&] {
        // Completion is accepted here only to end the wait at once; the assertion after it is what
        // rejects that result.
        return test::isCompleted(bridge->state()) ||
               (test::isStreaming(bridge->state()) && bridge->state().liveStatus()->isWatchingForGrowth);
      },
      20s));
  ASSERT_TRUE(test::isStreaming(bridge->state())) << "not completed after 0.7 s of a recording";
  const PartialBridgeLiveStatus status = *bridge->state().liveStatus();
  // The session started with an ordinary name and reason, so this flag was set by the growth that
  // was noticed during the pass.
  EXPECT_TRUE(status.isPartialOrGrowing);
  EXPECT_TRUE(status.hitIncompleteBoundary);
  EXPECT_TRUE(Access::hasGrowthWatcher(*bridge));
  EXPECT_EQ(fixture.logLines("Live bridge source grew during its first pass; following it: recording.mkv"), 1);
  Access::drainServerQueue(*bridge);
  const std::string playlist = test::httpGetBody(Access::server(*bridge).boundPort(), fixture.readyURLs.at(0).path());
  EXPECT_EQ(playlist.find("#EXT-X-ENDLIST"), std::string::npos) << playlist;
  // The watcher's next attempt sees the growth since the session started.
  const PartialGrowthRefreshOutcome next = [&] {
    // Runs one attempt to its end on this thread, so the outcome is set before it is read. The
    // coroutine uses the lambda's captures, which is why the lambda has a name and outlives the
    // run.
    std::optional<PartialGrowthRefreshOutcome> outcome;
    auto task = [&]() -> asio::awaitable<void> { outcome = co_await Access::attemptContinuation(*bridge, false); };
    platform::MainQueue::runUntilComplete(task());
    return *outcome;
  }();
  EXPECT_EQ(next.kind, Kind::extended) << next.headline;
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgePipeline, AGrowingRemoteStreamCompletesWithoutGrowthFollowing) {
  PipelineFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", segmentWriter("0", 0)),
                                   fixture.writeTool("ffprobe", "exit 1\n"));
  // Neither script opens this address, so the fake tools need nothing to answer there.
  bridge->start(*platform::Url::parse("http://127.0.0.1:9/film.mkv.part"),
                PartialMediaBridgeReason::incompleteDownloadExtension, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isCompleted(bridge->state()); }, 20s));
  // The boundary is reported for a remote source too; what is left out is the watcher, so the
  // stream completes instead of staying open.
  EXPECT_TRUE(bridge->state().liveStatus()->hitIncompleteBoundary);
  EXPECT_FALSE(Access::hasGrowthWatcher(*bridge));
  EXPECT_FALSE(Access::hasSubtitleTask(*bridge)) << "no subtitle extraction for a remote source";
  EXPECT_EQ(fixture.logLines("partial=true)"), 1);
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgePipeline, StopWhileTheFirstPassRunsLeavesNoChildNoFolderAndPublishesNothing) {
  PipelineFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exec sleep 30\n"));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return Access::hasActiveProcess(*bridge); }, 20s));
  // The id and the folder are taken before the stop, because the bridge no longer offers them
  // afterwards.
  const pid_t pid = Access::activeProcess(*bridge)->processIdentifier();
  const platform::Url root = *Access::activeRootDir(*bridge);
  EXPECT_TRUE(BridgeSessionLock::isHeld(root.path())) << "no sweep may take a live session's folder";
  serveMainQueueUntil([] { return false; }, 300ms);  // a few polls
  bridge->stopSession();
  // Counted after stopSession returned, so a state published by the stop itself is included and
  // only later ones would break the comparison below.
  const std::size_t published = fixture.states.size();
  EXPECT_TRUE(test::waitForProcessGone(pid, 10s));
  // The folder may go a little after stopSession returns, so its removal is waited for.
  EXPECT_TRUE(serveMainQueueUntil([&] { return !std::filesystem::exists(root.path()); }, 10s));
  // About twenty poll intervals of 0.02 seconds, time enough for a leftover poll to publish
  // something if one were still running.
  serveMainQueueUntil([] { return false; }, 400ms);
  EXPECT_EQ(fixture.states.size(), published);
  EXPECT_EQ(bridge->state(), PartialBridgeState::idle());
  EXPECT_TRUE(fixture.failures.empty());
}

TEST(PartialMediaStreamBridgePipeline, AStopWhileTheRegistrationIsInFlightLeavesNoSessionNorFolderBehind) {
  PipelineFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exec sleep 30\n"));
  // Holds the server's queue, so that the registration waits behind it.
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  Access::blockServerQueue(*bridge, opened);
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  // The second stage is the copying profile's, reached after probing; by then the session folder
  // exists.
  ASSERT_TRUE(serveMainQueueUntil([&] { return fixture.stageTexts().size() == 2; }, 20s));
  const std::vector<std::string> folders = fixture.sessionFolders();
  ASSERT_EQ(folders.size(), 1u);
  // The folder's name doubles as the session id, which is needed because no URL is ever announced
  // here.
  const std::string sessionID = folders[0];
  // The stop must come before the gate opens. In the other order the registration could finish
  // first and the race would not be tested.
  bridge->stopSession();
  gate->set_value();
  serveMainQueueUntil([] { return false; }, 300ms);
  // Waits for the queue, so that a late registration would be in place by the time of the request
  // below.
  Access::drainServerQueue(*bridge);
  EXPECT_TRUE(serveMainQueueUntil([&] { return fixture.sessionFolders().empty(); }, 10s));
  const uint16_t port = Access::server(*bridge).boundPort();
  // Shows that the server did bind, so the 404 is a real answer and not a failed connection.
  ASSERT_NE(port, 0);
  // Built by hand from the token, the session id and the playlist name, as the address of a
  // registered session would be.
  const std::string path = "/" + Access::server(*bridge).sessionToken() + "/" + sessionID + "/stream.m3u8";
  EXPECT_EQ(test::httpStatusLine(port, path), "HTTP/1.1 404 Not Found");
  EXPECT_FALSE(Access::hasActiveProcess(*bridge));
  EXPECT_EQ(Access::activeSessionID(*bridge), std::nullopt);
  EXPECT_EQ(bridge->state(), PartialBridgeState::idle());
}

// ---- growth following ----

// A bridge streaming a growing "film.mkv.part" whose first pass has ended; the watcher stays asleep so
// that the test makes each attempt itself.
struct GrowingSession {
  std::unique_ptr<PartialMediaStreamBridge> bridge;
  // A filler until startGrowing sets the real file.
  platform::Url source = platform::Url::fileURL("/");
};

// Returns once the watcher exists, which is after the first pass. The session's bridge reports
// into the fixture, so the session must not outlive it.
GrowingSession startGrowing(PipelineFixture& fixture, const std::string& ffmpegBody, int64_t initialBytes) {
  GrowingSession session;
  session.bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", ffmpegBody));
  session.source = fixture.sourceFile("film.mkv.part", std::string(static_cast<std::size_t>(initialBytes), 'x'));
  session.bridge->start(session.source, PartialMediaBridgeReason::incompleteDownloadExtension, std::nullopt);
  // Callers set a watch interval of 1000 seconds when they want to make each attempt themselves.
  serveMainQueueUntil([&] { return Access::hasGrowthWatcher(*session.bridge); }, 20s);
  return session;
}

// Drives the main queue until the attempt is over, so the result is present on return. With
// forceScan a pass runs even if the file has not grown; without it the bridge first looks for a
// reason to read.
PartialGrowthRefreshOutcome attempt(PartialMediaStreamBridge& bridge, bool forceScan) {
  std::optional<PartialGrowthRefreshOutcome> outcome;
  auto task = [&]() -> asio::awaitable<void> { outcome = co_await Access::attemptContinuation(bridge, forceScan); };
  platform::MainQueue::runUntilComplete(task());
  return *outcome;
}

void appendBytes(const platform::Url& file, std::size_t count) {
  // Grows the file by writing it anew with the old content in front: 300000 bytes plus 262144 give
  // 562144.
  const std::string existing = platform::FileIO::readFile(file.path());
  platform::FileIO::writeFileAtomically(file.path(), existing + std::string(count, 'y'));
}

TEST(PartialMediaStreamBridgeGrowth, GrowthBelowTheThresholdInBothSizesRunsNoPass) {
  PipelineFixture fixture;
  fixture.options.growthWatchIntervalSeconds = 1000;
  GrowingSession session = startGrowing(fixture, segmentWriter("0", 0), 300000);
  ASSERT_TRUE(Access::hasGrowthWatcher(*session.bridge));
  const auto sizes = Access::statSizes(session.source);
  ASSERT_TRUE(sizes.has_value());
  struct Row {
    int64_t logicalBehind;
    int64_t allocatedBehind;
    bool runs;
  };
  // The threshold is 262144 bytes and either size can reach it alone. One byte less in both runs
  // nothing, and the two sizes are not added together, since 262143 twice would be well above it.
  const Row rows[] = {{262143, 262143, false}, {262144, 0, true}, {0, 262144, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.logicalBehind) + "/" + std::to_string(row.allocatedBehind));
    // Moves the remembered sizes back instead of growing the file, which gives exact differences
    // whatever the block size of the file system. It is set anew for each row because a pass may
    // change it.
    Access::setBaseline(*session.bridge, sizes->logical - row.logicalBehind, sizes->allocated - row.allocatedBehind);
    // Passes add up over the rows, so each row compares with the count just before its attempt.
    const int64_t passesBefore = Access::passCount(*session.bridge);
    const PartialGrowthRefreshOutcome outcome = attempt(*session.bridge, false);
    if (row.runs) {
      EXPECT_EQ(outcome.kind, Kind::extended);
      EXPECT_EQ(Access::passCount(*session.bridge), passesBefore + 1);
    } else {
      EXPECT_EQ(outcome.kind, Kind::unchanged);
      // The headline names the allocated size and not the logical one, which can differ for a
      // sparse download.
      EXPECT_EQ(outcome.headline,
                "No new downloaded bytes yet (" + tarn::TarnByteFormatter::format(sizes->allocated) + ")");
      EXPECT_EQ(outcome.currentAllocatedBytes, sizes->allocated);
      EXPECT_EQ(Access::passCount(*session.bridge), passesBefore);
    }
  }
  session.bridge->stopSession();
}

TEST(PartialMediaStreamBridgeGrowth, APassExtendsFromTheBufferedDurationIntoTheNextFolder) {
  PipelineFixture fixture;
  fixture.options.growthWatchIntervalSeconds = 1000;
  GrowingSession session = startGrowing(fixture, segmentWriter("0", 0), 300000);
  const platform::Url root = *Access::activeRootDir(*session.bridge);
  ASSERT_DOUBLE_EQ(Access::bufferedDuration(*session.bridge), 2.0);
  // Exactly the threshold, so the unforced attempt below has just enough reason to run.
  appendBytes(session.source, 262144);
  const PartialGrowthRefreshOutcome outcome = attempt(*session.bridge, false);
  EXPECT_EQ(outcome.kind, Kind::extended);
  // The growth is 4.0 - 2.0 = 2.0 seconds, shown together with the new total.
  EXPECT_EQ(outcome.headline, "Extended playback by +00:02 (total 00:04)");
  EXPECT_DOUBLE_EQ(outcome.addedDurationSeconds, 2.0);
  EXPECT_EQ(Access::passCount(*session.bridge), 2);
  const std::string arguments = platform::FileIO::readFile(root.path() + "/args-p1.txt");
  EXPECT_NE(arguments.find("-ss\n2.000\n"), std::string::npos) << arguments;
  // Each pass writes into its own folder, so its numbering can start at zero again without
  // overwriting p0.
  EXPECT_TRUE(std::filesystem::exists(root.path() + "/p1/seg_00000.ts"));
  const PartialBridgeLiveStatus status = *session.bridge->state().liveStatus();
  EXPECT_TRUE(test::isStreaming(session.bridge->state()));
  EXPECT_TRUE(status.isWatchingForGrowth);
  EXPECT_EQ(status.passCount, 2);
  // One segment from each of the two passes.
  EXPECT_EQ(status.readySegmentsCount, 2);
  Access::drainServerQueue(*session.bridge);
  const std::string playlist =
      test::httpGetBody(Access::server(*session.bridge).boundPort(), fixture.readyURLs.at(0).path());
  // In HLS this tag announces a break between segments, here where the second pass takes over from
  // the first.
  EXPECT_NE(playlist.find("#EXT-X-DISCONTINUITY"), std::string::npos) << playlist;
  EXPECT_EQ(playlist.find("#EXT-X-ENDLIST"), std::string::npos);
  session.bridge->stopSession();
}

TEST(PartialMediaStreamBridgeGrowth, AForcedPassWithoutSegmentsRemovesItsFolderAndTheIndexIsReused) {
  PipelineFixture fixture;
  fixture.options.growthWatchIntervalSeconds = 1000;
  // The first pass writes a segment; later passes write nothing.
  const std::string body = "for last; do :; done\ndir=$(dirname \"$last\")\n"
                           "if [ \"$(basename \"$dir\")\" = p0 ]; then\n" +
                           segmentWriter("0", 0) + "fi\nexit 0\n";
  GrowingSession session = startGrowing(fixture, body, 300000);
  const platform::Url root = *Access::activeRootDir(*session.bridge);
  // Forced, because the file has not grown and an unforced attempt would start no pass.
  const PartialGrowthRefreshOutcome outcome = attempt(*session.bridge, true);
  EXPECT_EQ(outcome.kind, Kind::unchanged);
  const auto sizes = Access::statSizes(session.source);
  // A different headline from the one for too little growth: here a pass did run but found nothing
  // playable.
  EXPECT_EQ(outcome.headline,
            "Checked \u2014 waiting for next sequential pieces (" + tarn::TarnByteFormatter::format(sizes->allocated) +
                ")");
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/p1"));
  // The empty pass is not counted. With p1 removed and the count still at one, the next pass can
  // take the same index.
  EXPECT_EQ(Access::passCount(*session.bridge), 1);
  EXPECT_FALSE(Access::isContinuationPassInFlight(*session.bridge));
  session.bridge->stopSession();
}

TEST(PartialMediaStreamBridgeGrowth, TheWatcherFollowsTheRenameAndCompletesTheStream) {
  PipelineFixture fixture;
  // Short on purpose: here the watcher itself has to notice the rename, without an attempt made by
  // the test.
  fixture.options.growthWatchIntervalSeconds = 0.1;
  GrowingSession session = startGrowing(fixture, segmentWriter("0", 0), 300000);
  // The same folder and name with only the .part ending dropped.
  const std::string finalPath = fixture.home().root().path() + "/media/film.mkv";
  std::filesystem::rename(session.source.path(), finalPath);
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isCompleted(session.bridge->state()); }, 20s));
  const PartialBridgeLiveStatus status = *session.bridge->state().liveStatus();
  EXPECT_TRUE(status.followedCompletedRename);
  // The status now names the renamed file, not the path the session was started with.
  EXPECT_EQ(status.sourceURL.path(), finalPath);
  EXPECT_EQ(status.downloadedFraction, 1.0);
  EXPECT_FALSE(status.isPartialOrGrowing);
  EXPECT_EQ(fixture.logLines("Followed completed download rename: film.mkv"), 1);
  // Waited for separately, because the completed state may be seen before the watcher has wound
  // up.
  EXPECT_TRUE(serveMainQueueUntil([&] { return !Access::hasGrowthWatcher(*session.bridge); }, 10s))
      << "the watcher ends after completing";
  Access::drainServerQueue(*session.bridge);
  const std::string playlist =
      test::httpGetBody(Access::server(*session.bridge).boundPort(), fixture.readyURLs.at(0).path());
  EXPECT_NE(playlist.find("#EXT-X-ENDLIST"), std::string::npos) << playlist;
  session.bridge->stopSession();
}

TEST(PartialMediaStreamBridgeGrowth, ARenamedDownloadWhosePassFailsIsExtendedButNotComplete) {
  PipelineFixture fixture;
  fixture.options.growthWatchIntervalSeconds = 1000;
  GrowingSession session = startGrowing(
      fixture, "for last; do :; done\n[ \"$(basename \"$(dirname \"$last\")\")\" = p0 ] && code=0 || code=1\n" +
                   std::string("dir=$(dirname \"$last\")\nprintf 'segment-bytes' > \"$dir/seg_00000.ts\"\n"
                               "printf '#EXTM3U\\n#EXTINF:2.0,\\nseg_00000.ts\\n' > \"$last\"\nexit $code\n"),
      300000);
  std::filesystem::rename(session.source.path(), fixture.home().root().path() + "/media/film.mkv");
  // No bytes were added and the scan is not forced, so the rename alone is the reason for this
  // pass.
  const PartialGrowthRefreshOutcome first = attempt(*session.bridge, false);
  EXPECT_EQ(first.kind, Kind::extended);
  EXPECT_TRUE(test::isStreaming(session.bridge->state()));
  // The new segment counts as an extension, but the exit status of 1 keeps the renamed file from
  // being taken as fully read.
  EXPECT_TRUE(Access::isPartialOrGrowing(*session.bridge));
  // Later attempts have nothing more to follow, so they never complete the download.
  const PartialGrowthRefreshOutcome again = attempt(*session.bridge, true);
  EXPECT_EQ(again.kind, Kind::extended);
  session.bridge->stopSession();
}

TEST(PartialMediaStreamBridgeGrowth, TheManualCheckAnswersWithoutASessionAndWhileAPassReads) {
  PipelineFixture fixture;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", "exec sleep 30\n"));
  // Each call makes one manual check and waits for its end, so the same steps serve all three
  // situations below.
  const auto check = [&] {
    std::optional<PartialGrowthRefreshOutcome> outcome;
    auto task = [&]() -> asio::awaitable<void> { outcome = co_await bridge->checkForNewDownloadedDataNow(); };
    platform::MainQueue::runUntilComplete(task());
    return *outcome;
  };
  const PartialGrowthRefreshOutcome none = check();
  EXPECT_EQ(none.kind, Kind::unavailable);
  EXPECT_EQ(none.headline, "No active partial file session to refresh");

  bridge->start(fixture.sourceFile("film.mkv.part", std::string(1000, 'x')),
                PartialMediaBridgeReason::incompleteDownloadExtension, std::nullopt);
  // The check must fall into the first pass, which the sleeping tool keeps open.
  ASSERT_TRUE(serveMainQueueUntil([&] { return Access::hasActiveProcess(*bridge); }, 20s));
  const PartialGrowthRefreshOutcome reading = check();
  EXPECT_EQ(reading.kind, Kind::unchanged);
  // While a pass is reading, the check answers at once instead of starting a second one.
  EXPECT_EQ(reading.headline, "Live bridge is already reading incoming media data\u2026");
  EXPECT_EQ(reading.currentAllocatedBytes, Access::allocatedSize(*bridge));
  bridge->stopSession();

  // Names under .invalid are reserved and never resolve. A session is active this time, yet a
  // remote source gets the same answer as no session.
  bridge->start(*platform::Url::parse("https://example.invalid/live.mkv.part"),
                PartialMediaBridgeReason::nonNativeRemoteStream, std::nullopt);
  EXPECT_EQ(check().headline, "No active partial file session to refresh");
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgeGrowth, OutcomeHeadlinesAreTurkishInTurkish) {
  PipelineFixture fixture;
  fixture.options.growthWatchIntervalSeconds = 1000;
  GrowingSession session = startGrowing(fixture, segmentWriter("0", 0), 300000);
  // Switched only after the first pass, which shows that a headline takes the language in force
  // when its attempt runs.
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::tr);
  const auto sizes = Access::statSizes(session.source);
  const PartialGrowthRefreshOutcome unchanged = attempt(*session.bridge, false);
  EXPECT_EQ(unchanged.headline,
            "Hen\u00fcz yeni inen veri yok (" + tarn::TarnByteFormatter::format(sizes->allocated) + ")");
  // Forced, since nothing was added to the file; the script writes another two-second segment each
  // time.
  const PartialGrowthRefreshOutcome extended = attempt(*session.bridge, true);
  EXPECT_EQ(extended.headline, "Oynatma +00:02 geni\u015fletildi (toplam 00:04)");
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
  session.bridge->stopSession();
}

TEST(PartialMediaStreamBridgeGrowth, StoppingWhileAContinuationPassRunsEndsItAsCancelled) {
  PipelineFixture fixture;
  fixture.options.growthWatchIntervalSeconds = 1000;
  // In p0 the segment writer's own exit ends the script, so only later passes reach the sleep, and
  // they write no segment before it.
  const std::string body = "for last; do :; done\nif [ \"$(basename \"$(dirname \"$last\")\")\" = p0 ]; then\n" +
                           segmentWriter("0", 0) + "fi\nexec sleep 30\n";
  GrowingSession session = startGrowing(fixture, body, 300000);
  std::optional<PartialGrowthRefreshOutcome> outcome;
  auto task = [&]() -> asio::awaitable<void> {
    outcome = co_await Access::attemptContinuation(*session.bridge, true);
  };
  // Spawned instead of run to its end, because the test has to stop the bridge while the attempt
  // is still waiting for its pass.
  platform::MainTask running = platform::MainTask::spawn(task());
  ASSERT_TRUE(serveMainQueueUntil([&] { return Access::hasActiveProcess(*session.bridge); }, 20s));
  // Held before the stop, so that the child can still be examined after the bridge has let go of
  // it.
  const auto process = Access::activeProcess(*session.bridge);
  session.bridge->stopSession();
  // The attempt has to return an outcome even when cancelled; a coroutine left hanging would run
  // into this limit.
  ASSERT_TRUE(serveMainQueueUntil([&] { return outcome.has_value(); }, 10s));
  EXPECT_EQ(outcome->kind, Kind::unavailable);
  EXPECT_EQ(outcome->headline, "Session cancelled");
  // Shows that the child was ended by the stop; its own sleep of 30 seconds would outlast both
  // ten-second waits.
  EXPECT_TRUE(process->isTerminated());
  EXPECT_TRUE(process->waitForExit(10));
  EXPECT_EQ(session.bridge->state(), PartialBridgeState::idle());
}

}  // namespace
}  // namespace strevio
