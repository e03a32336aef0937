// The bridge end to end with the real ffmpeg and ffprobe: media made here, the bridge's own server as
// the source and ffmpeg as the player. Each test has an overall deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Process/ChildProcess.h"
#include "StrevioCore/Models/StrevioTimeFormatter.h"
#include "tests/StrevioCore/Services/PartialMediaStreamBridgePipelineSupport.h"
#include "tests/StrevioCore/Services/PartialMediaStreamBridgeTestAccess.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using namespace std::chrono_literals;
using Access = PartialMediaStreamBridgeTestAccess;
using test::PipelineFixture;
using test::serveMainQueueUntil;

// Runs the bridge with real ffmpeg and ffprobe on media generated for the test, and judges the
// result by fetching or decoding what its loopback server hands out. A typical test makes a
// source, starts the bridge, serves the main queue until a wanted state or this deadline, drains
// the server queue and then reads the playlist. The growth tests compare checksums of decoded
// frames between source and joined stream, which reveals a repeated or lost picture at a join. The
// remaining tests cover falling from rung to rung, a killed pass, unreachable servers and stopping
// midway.
constexpr auto kDeadline = 90s;

using Tools = test::BridgeTools;

// Expands to several statements, and the skip returns from the enclosing function. It therefore
// belongs directly in a test body, where it leaves a constant named by the argument; in a helper
// it would skip the helper and let the test go on.
#define TOOLS_OR_SKIP(variable)                                         \
  const std::optional<Tools> variable##Optional = test::findBridgeTools(); \
  if (!variable##Optional) GTEST_SKIP() << "ffmpeg or ffprobe missing"; \
  const Tools variable = *variable##Optional

// Sums the "#EXTINF:" durations of a playlist.
double playlistSeconds(const std::string& playlist) {
  double total = 0;
  std::size_t at = 0;
  while ((at = playlist.find("#EXTINF:", at)) != std::string::npos) {
    // Steps over the 8 characters of the tag, so the search also moves forward. The conversion
    // stops at the comma: "#EXTINF:2.000000," adds 2.0, and two such lines give 4.0.
    at += 8;
    total += std::strtod(playlist.c_str() + at, nullptr);
  }
  return total;
}

// Plays the served stream with ffmpeg, to its end or, for an unfinished playlist that a player would
// keep reloading, for the given seconds; true when it decodes without an error.
bool playsThrough(const std::string& url, bool unfinished, double seconds = 0) {
  const std::optional<std::string> ffmpeg = test::findProgram("ffmpeg");
  const std::optional<std::string> timeout = test::findProgram("timeout");
  // A missing program counts as a failed playback, not as a skip.
  if (!ffmpeg || !timeout) return false;
  // The leading 30 is the limit in seconds for the timeout program, which kills a hanging ffmpeg
  // and returns a nonzero status.
  std::vector<std::string> arguments = {"30", *ffmpeg, "-v", "error", "-nostdin"};
  // ffmpeg normally joins an unfinished playlist near its newest segment; index 0 makes it start
  // with the first one.
  if (unfinished) arguments.insert(arguments.end(), {"-live_start_index", "0"});
  arguments.insert(arguments.end(), {"-i", url});
  // Placed after the input, -t limits the output, so decoding stops after that much of the stream
  // and does not wait for more segments.
  if (unfinished) arguments.insert(arguments.end(), {"-t", std::to_string(seconds)});
  // The null format decodes the streams and throws the result away.
  arguments.insert(arguments.end(), {"-f", "null", "-"});
  const test::ProcessOutput output = test::runProgram(*timeout, arguments);
  return output.exitCode == 0;
}

// The checksums of the decoded pictures of the first video stream, in order, one per frame as decoded
// (no frame dropped or repeated to fit a rate); empty when ffmpeg fails.
std::vector<std::string> videoFrameChecksums(const std::string& input,
                                             const std::vector<std::string>& inputOptions = {}) {
  const std::optional<std::string> ffmpeg = test::findProgram("ffmpeg");
  const std::optional<std::string> timeout = test::findProgram("timeout");
  if (!ffmpeg || !timeout) return {};
  std::vector<std::string> arguments = {"60", *ffmpeg, "-v", "error", "-nostdin"};
  // These must stand before -i, since ffmpeg applies options to the input or output that follows
  // them.
  arguments.insert(arguments.end(), inputOptions.begin(), inputOptions.end());
  arguments.insert(arguments.end(),
                   {"-i", input, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "framemd5", "-"});
  const test::ProcessOutput output = test::runProgram(*timeout, arguments);
  if (output.exitCode != 0) return {};
  std::vector<std::string> checksums;
  std::size_t start = 0;
  // A line such as "0, 5, 5, 1, 115200, 9e1f" gives "9e1f": the text after the last comma without
  // its leading spaces. The timestamps before it are dropped, because a joined stream may count
  // time differently while its pictures are the same.
  while (start < output.out.size()) {
    std::size_t end = output.out.find('\n', start);
    if (end == std::string::npos) end = output.out.size();
    const std::string line = output.out.substr(start, end - start);
    start = end + 1;
    // Lines that start with # are the format's header and describe no frame.
    if (line.empty() || line.front() == '#') continue;
    const std::size_t comma = line.rfind(',');
    const std::string checksum = line.substr(comma == std::string::npos ? 0 : comma + 1);
    checksums.push_back(checksum.substr(checksum.find_first_not_of(' ') == std::string::npos
                                            ? 0
                                            : checksum.find_first_not_of(' ')));
  }
  return checksums;
}

// Where two lists of checksums first differ, for the failure message.
std::string firstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  // If one list is the beginning of the other, the index stops at the shorter length: three
  // expected and two equal ones got reads as frame 2 of 3, with 2 frames got.
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  return "first difference at frame " + std::to_string(i) + " of " + std::to_string(expected.size()) + " (got " +
         std::to_string(actual.size()) + " frames)";
}

// Puts the output path after the given arguments, where ffmpeg expects it, and returns it. An
// empty string means that ffmpeg failed, so callers check it before they start a bridge.
std::string makeMedia(const PipelineFixture& fixture, const std::string& name, const std::vector<std::string>& args) {
  const std::string path = fixture.home().root().path() + "/media/" + name;
  std::filesystem::create_directories(fixture.home().root().path() + "/media");
  std::vector<std::string> all = args;
  all.push_back(path);
  return test::runFFmpeg(all) ? path : std::string();
}

// The bridge's own intervals and limits, with the fixture's logger.
void useRealIntervals(PipelineFixture& fixture) {
  // The logger is saved before the options are overwritten. Since everything else is replaced, a
  // test that wants its own interval must set it after this call.
  PartialMediaStreamBridge::Options real;
  real.logger = fixture.options.logger;
  fixture.options = real;
}

// Idle and streaming do not count, even when a stream is just watching for more bytes. A wait on
// this must therefore follow start, and tests of growing files need a different condition.
bool isTerminal(const PartialBridgeState& state) { return test::isCompleted(state) || test::isFailed(state); }

// Starts a transcode of a long source and waits until its first pass streams and is still busy; null,
// with the failure recorded, when it does not get there.
std::unique_ptr<PartialMediaStreamBridge> startBusyTranscode(PipelineFixture& fixture, const Tools& tools,
                                                             int seconds) {
  // MPEG-4 Part 2 video has to be re-encoded by the bridge, which takes much longer than a copy
  // and leaves time to catch the pass at work.
  const std::string path = makeMedia(fixture, "long.avi",
                                     {"-f", "lavfi", "-i",
                                      "testsrc=size=640x360:rate=25:duration=" + std::to_string(seconds), "-c:v",
                                      "mpeg4", "-q:v", "10", "-g", "25"});
  EXPECT_FALSE(path.empty());
  if (path.empty()) return nullptr;
  auto bridge = fixture.makeBridge(tools.ffmpeg, tools.ffprobe);
  bridge->start(platform::Url::fileURL(path), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  // The result of the wait is not used, because the check below decides. It also covers a pass
  // that ended just as the wait returned.
  serveMainQueueUntil(
      [&] {
        return isTerminal(bridge->state()) ||
               (test::isStreaming(bridge->state()) && bridge->state().liveStatus()->isActivelyFeeding);
      },
      kDeadline);
  const bool busy = test::isStreaming(bridge->state()) && Access::hasActiveProcess(*bridge);
  EXPECT_TRUE(busy) << "the first pass was not streaming and busy";
  // A returned local is not moved implicitly inside a conditional expression, and a unique_ptr
  // cannot be copied, so the move is spelled out.
  return busy ? std::move(bridge) : nullptr;
}

// H.264 video in Matroska needs a new container but no new encoding, so the first rung should be
// enough. The test fixes the whole public sequence of states, texts, fractions and events for this
// plain case.
TEST(PartialMediaStreamBridgeEndToEnd, AnH264MatroskaFilePlaysThroughTheCopyRungAndCompletes) {
  TOOLS_OR_SKIP(tools);
  PipelineFixture fixture;
  useRealIntervals(fixture);
  const std::string path =
      makeMedia(fixture, "film.mkv",
                {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=6", "-c:v", "libx264", "-g", "25", "-c:a", "aac", "-shortest"});
  ASSERT_FALSE(path.empty());
  auto bridge = fixture.makeBridge(tools.ffmpeg, tools.ffprobe);
  bridge->start(platform::Url::fileURL(path), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, kDeadline));
  ASSERT_TRUE(test::isCompleted(bridge->state())) << fixture.failures.size();

  // preparing (probe), preparing (copy rung), streaming..., completed.
  ASSERT_GE(fixture.states.size(), 5u);
  EXPECT_EQ(fixture.states[0], PartialBridgeState::idle());
  EXPECT_EQ(fixture.stageTexts(), (std::vector<std::string>{"Probing media streams for instant playback\u2026",
                                                            "Preparing zero-reencode live stream segments (COPY "
                                                            "\u00B7 TS)\u2026"}));
  EXPECT_EQ(fixture.progressFractions(), (std::vector<double>{0.18, 0.45}));
  // States 0 to 2 are idle and the two preparing steps, and the last is the completed one. With
  // the minimum of five states just index 3 is checked; a longer run adds more streaming updates.
  for (std::size_t index = 3; index + 1 < fixture.states.size(); ++index) {
    EXPECT_TRUE(test::isStreaming(fixture.states[index])) << index;
  }
  ASSERT_EQ(fixture.readyURLs.size(), 1u);
  EXPECT_EQ(fixture.events.front(), "ready") << "onReadyToPlay comes before any status update";
  ASSERT_TRUE(fixture.readyProbes[0].has_value());
  EXPECT_EQ(fixture.readyProbes[0]->videoCodec, std::optional<std::string>("h264"));
  // Counts log lines that contain the text, so a ready report logged twice would fail as well.
  EXPECT_EQ(fixture.logLines("PartialMediaStreamBridge ready in "), 1);
  EXPECT_EQ(fixture.logLines("(COPY \u00B7 TS, partial=false)"), 1);

  // The completed state is seen on the main queue, while the server has a queue of its own.
  // Draining it first keeps the request below from meeting work that is still waiting there.
  Access::drainServerQueue(*bridge);
  const std::string url = fixture.readyURLs[0].absoluteString();
  const std::string playlist = test::httpGetBody(Access::server(*bridge).boundPort(), fixture.readyURLs[0].path());
  EXPECT_NE(playlist.find("#EXT-X-ENDLIST"), std::string::npos) << playlist;
  const std::optional<double> duration = test::ffprobeDuration(path);
  ASSERT_TRUE(duration.has_value());
  // The playlist may differ from the film by up to two seconds, so about 4 to 8 seconds pass for
  // this source. Segment lengths need not add up to the exact duration.
  EXPECT_NEAR(playlistSeconds(playlist), *duration, 2.0) << playlist;
  EXPECT_TRUE(playsThrough(url, false));
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgeEndToEnd, AnMPEG4Part2SourceFallsFromTheHardwareRungToSoftwareInANewFolder) {
  TOOLS_OR_SKIP(tools);
  PipelineFixture fixture;
  const std::string path =
      makeMedia(fixture, "old.avi",
                {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-c:v", "mpeg4", "-g", "25"});
  ASSERT_FALSE(path.empty());
  auto bridge = fixture.makeBridge(tools.ffmpeg, tools.ffprobe);
  // Collects the session folder of every attempt that the wait gets to see, in order.
  std::vector<std::string> roots;
  bridge->start(platform::Url::fileURL(path), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  // Checked between the pieces of main-queue work, so each attempt's folder is seen while it is active.
  ASSERT_TRUE(serveMainQueueUntil(
      [&] {
        const auto& root = Access::activeRootDir(*bridge);
        // Adds a folder just when it differs from the last one, so seeing A, A, B, B leaves A, B.
        // Between attempts there may be no folder at all.
        if (root && (roots.empty() || roots.back() != root->path())) roots.push_back(root->path());
        return isTerminal(bridge->state());
      },
      kDeadline));
  ASSERT_TRUE(test::isCompleted(bridge->state()));
  const std::vector<std::string> stages = fixture.stageTexts();
  // The probe, the hardware rung and the software rung each give a text. The hardware rung is
  // expected to fail on the machine that runs this test.
  ASSERT_EQ(stages.size(), 3u);
  EXPECT_EQ(stages[1], "Starting hardware live bridge (HW \u00B7 H.264)\u2026");
  EXPECT_EQ(stages[2], "Switching to fault-tolerant profile (SW \u00B7 H.264)\u2026");
  EXPECT_EQ(bridge->state().liveStatus()->profile, BridgeEncodingProfile::transcodeSoftwareX264MPEGTS);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_NE(roots[0], roots[1]);
  EXPECT_FALSE(std::filesystem::exists(roots[0])) << "the failed rung's folder is gone";
  EXPECT_TRUE(std::filesystem::exists(roots[1]));
  // Two rungs ran but one URL was announced, so the player was not sent to the folder of the rung
  // that failed.
  EXPECT_EQ(fixture.readyURLs.size(), 1u);
  bridge->stopSession();
}

// A source without video has no picture to copy or encode, so the bridge must pick its audio
// profile and still deliver a closed, playable stream.
TEST(PartialMediaStreamBridgeEndToEnd, AnAudioOnlySourceStreamsThroughTheAACRung) {
  TOOLS_OR_SKIP(tools);
  PipelineFixture fixture;
  const std::string path = makeMedia(fixture, "song.mka", {"-f", "lavfi", "-i", "sine=duration=4", "-c:a", "flac"});
  ASSERT_FALSE(path.empty());
  auto bridge = fixture.makeBridge(tools.ffmpeg, tools.ffprobe);
  bridge->start(platform::Url::fileURL(path), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, kDeadline));
  ASSERT_TRUE(test::isCompleted(bridge->state()));
  EXPECT_EQ(fixture.stageTexts().back(), "Starting hardware live bridge (AUDIO \u00B7 AAC)\u2026");
  EXPECT_EQ(bridge->state().liveStatus()->profile, BridgeEncodingProfile::audioOnlyAAC);
  Access::drainServerQueue(*bridge);
  EXPECT_TRUE(playsThrough(fixture.readyURLs.at(0).absoluteString(), false));
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgeEndToEnd, ATextFileNamedMKVFailsEveryRungOnceAndLeavesNoFolder) {
  TOOLS_OR_SKIP(tools);
  PipelineFixture fixture;
  auto bridge = fixture.makeBridge(tools.ffmpeg, tools.ffprobe);
  // The name passes for a film while the content is text, so it is the tools that have to reject
  // it.
  bridge->start(fixture.sourceFile("notes.mkv", "These are plain notes, not a film.\n"),
                PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, kDeadline));
  ASSERT_TRUE(test::isFailed(bridge->state()));
  EXPECT_EQ(fixture.failures.size(), 1u);
  // One text for the probe plus three for the rungs makes four; a rung tried twice would give
  // five.
  EXPECT_EQ(fixture.stageTexts().size(), 4u) << "the probe's text and three rungs";
  EXPECT_TRUE(fixture.readyURLs.empty());
  // Cleaning up may go on after the failed state is published, so the empty folder is waited for.
  EXPECT_TRUE(serveMainQueueUntil([&] { return fixture.temporaryRootIsEmpty(); }, 10s));
  EXPECT_EQ(fixture.logLines("PartialMediaStreamBridge failed ("), 1);
}

// A video codec of the test sources: its encoder options and the copy rung the bridge takes for it.
struct SourceCodec {
  // The name looked up in ffmpeg's encoder list; the same encoder is chosen again in the options
  // below.
  const char* encoder;
  std::vector<std::string> options;
  // The growth tests assert this profile before they compare pictures, because a re-encoded stream
  // would not give the source's checksums.
  BridgeEncodingProfile copyProfile;
};

const SourceCodec kH264{"libx264", {"-c:v", "libx264", "-preset", "ultrafast"}, BridgeEncodingProfile::copyH264MPEGTS};
// Segments of fragmented MP4 with an initialisation segment per pass.
const SourceCodec kHEVC{"libx265",
                        {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=none"},
                        BridgeEncodingProfile::copyHEVCFMP4};

// True when this ffmpeg has the encoder.
bool hasEncoder(const Tools& tools, const std::string& name) {
  // The spaces around the name make it match as a whole word: " libx264 " is not found in an entry
  // for libx264rgb. An ffmpeg that fails to run counts as lacking the encoder.
  const test::ProcessOutput output = test::runProgram(tools.ffmpeg.path(), {"-hide_banner", "-encoders"});
  return output.exitCode == 0 && output.out.find(" " + name + " ") != std::string::npos;
}

// Like the macro for the tools, this returns from the function it stands in, so it must be used in
// the test body before the shared helper is called.
#define ENCODER_OR_SKIP(tools, codec) \
  if (!hasEncoder(tools, (codec).encoder)) GTEST_SKIP() << "this ffmpeg has no " << (codec).encoder << " encoder"

// A .part download that grows twice and is then renamed: each attempt is made as the watcher would, and
// the joined passes of the copy rung decode to exactly the source's pictures.
void expectAGrowingPartDownloadJoinsExactly(const Tools& tools, const SourceCodec& codec,
                                            const std::string& pictureSize) {
  PipelineFixture fixture;
  // The watcher stays asleep: the test makes each attempt as the watcher would, in a known order.
  useRealIntervals(fixture);
  // More than a day between rounds, so the watcher exists but does not act during the test. It
  // must be set after useRealIntervals, which would overwrite it.
  fixture.options.growthWatchIntervalSeconds = 100000;
  std::vector<std::string> arguments = {"-f",  "lavfi",
                                        "-i",  "testsrc=size=" + pictureSize + ":rate=25:duration=12",
                                        "-f",  "lavfi",
                                        "-i",  "sine=frequency=440:duration=12",
                                        "-vf", "noise=alls=30:allf=t"};
  arguments.insert(arguments.end(), codec.options.begin(), codec.options.end());
  arguments.insert(arguments.end(), {"-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  const std::string full = makeMedia(fixture, "whole.mkv", arguments);
  ASSERT_FALSE(full.empty());
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(full));
  // At 1,500,000 bytes the download goes from 600,000 to 1,200,000 and then to the end. The last
  // step still adds 300,000 bytes, above the 262,144 that count as a trickle. The noise in the
  // picture is what makes the file this large.
  ASSERT_GT(size, 1'500'000) << "enough for two growth steps";
  const std::string part = fixture.home().root().path() + "/media/film.mkv.part";
  const auto writeUpTo = [&](int64_t bytes) {
    // What the download has received so far: the first bytes with head, later ones appended with dd.
    const int64_t have = std::filesystem::exists(part) ? static_cast<int64_t>(std::filesystem::file_size(part)) : 0;
    // The dd flags make skip, seek and count mean bytes and not blocks: going from 600000 to
    // 601000 skips and seeks 600000 and copies 1000. With notrunc the bytes already received stay
    // in place, so the bridge sees the same file grow.
    const std::string command =
        have == 0 ? "head -c " + std::to_string(bytes) + " '" + full + "' > '" + part + "'"
                  : "dd if='" + full + "' of='" + part +
                        "' bs=65536 iflag=skip_bytes,count_bytes oflag=seek_bytes conv=notrunc status=none skip=" +
                        std::to_string(have) + " seek=" + std::to_string(have) + " count=" + std::to_string(bytes - have);
    // The size is checked as well as the status, because a short copy would put the later steps at
    // the wrong offsets.
    return test::runProgram("/bin/sh", {"-c", command}).exitCode == 0 &&
           static_cast<int64_t>(std::filesystem::file_size(part)) == bytes;
  };
  ASSERT_TRUE(writeUpTo(size * 2 / 5));

  auto bridge = fixture.makeBridge(tools.ffmpeg, tools.ffprobe);
  bridge->start(platform::Url::fileURL(part), PartialMediaBridgeReason::incompleteDownloadExtension, std::nullopt);
  // Watching for growth means that the first pass has used up what was there. Terminal states end
  // the wait too, so that a failure is reported at once by the assertion below.
  ASSERT_TRUE(serveMainQueueUntil(
      [&] {
        return isTerminal(bridge->state()) ||
               (test::isStreaming(bridge->state()) && bridge->state().liveStatus()->isWatchingForGrowth);
      },
      kDeadline));
  ASSERT_TRUE(test::isStreaming(bridge->state()));
  ASSERT_EQ(bridge->state().liveStatus()->profile, codec.copyProfile);
  // Kept as the mark that the first growth must exceed, and as the place of the first join for the
  // playback check.
  const double firstPass = Access::bufferedDuration(*bridge);
  EXPECT_GT(firstPass, 0);

  // Runs one attempt to its end on the main queue and returns its outcome. The coroutine reaches
  // its captures through the lambda object, so that object is a named local which outlives the
  // run; the outcome is set once the run returns.
  const auto attempt = [&](bool forceScan) {
    std::optional<PartialGrowthRefreshOutcome> outcome;
    auto task = [&]() -> asio::awaitable<void> { outcome = co_await Access::attemptContinuation(*bridge, forceScan); };
    platform::MainQueue::runUntilComplete(task());
    return *outcome;
  };

  // A trickle below 256 KiB.
  ASSERT_TRUE(writeUpTo(size * 2 / 5 + 1000));
  const PartialGrowthRefreshOutcome trickle = attempt(false);
  EXPECT_EQ(trickle.kind, PartialGrowthRefreshOutcome::Kind::unchanged);
  // rfind at position 0 tests for a prefix, because the text inside the parentheses depends on the
  // sizes.
  EXPECT_EQ(trickle.headline.rfind("No new downloaded bytes yet (", 0), 0u) << trickle.headline;

  ASSERT_TRUE(writeUpTo(size * 4 / 5));
  const PartialGrowthRefreshOutcome grown = attempt(false);
  EXPECT_EQ(grown.kind, PartialGrowthRefreshOutcome::Kind::extended) << grown.headline;
  EXPECT_GT(Access::bufferedDuration(*bridge), firstPass);
  Access::drainServerQueue(*bridge);
  // Read once and used again after the last growth: the player holds one URL, so the server has to
  // keep its port while passes are added.
  const uint16_t port = Access::server(*bridge).boundPort();
  const std::string extended = test::httpGetBody(port, fixture.readyURLs.at(0).path());
  // The tag marks the join between the two passes. There must be no end tag yet, or a player would
  // stop at a film that is still downloading.
  EXPECT_NE(extended.find("#EXT-X-DISCONTINUITY"), std::string::npos) << extended;
  EXPECT_EQ(extended.find("#EXT-X-ENDLIST"), std::string::npos);
  // Across the discontinuity into the second pass.
  EXPECT_TRUE(playsThrough(fixture.readyURLs.at(0).absoluteString(), true, firstPass + 1.0));

  // The download finishes and takes its final name.
  ASSERT_TRUE(writeUpTo(size));
  // The last bytes arrive before the rename, so this one attempt has to find the file under its
  // new name and also read the final fifth.
  std::filesystem::rename(part, fixture.home().root().path() + "/media/film.mkv");
  const PartialGrowthRefreshOutcome finished = attempt(false);
  EXPECT_EQ(finished.kind, PartialGrowthRefreshOutcome::Kind::completedRename) << finished.headline;
  // The clock text is worked out after the attempt, so it includes what the last pass added.
  EXPECT_EQ(finished.headline, "Download finished \u2014 full media ready (" +
                                   StrevioTimeFormatter::formatClock(Access::bufferedDuration(*bridge)) + ")");
  EXPECT_TRUE(test::isCompleted(bridge->state()));
  EXPECT_EQ(fixture.logLines("Followed completed download rename: film.mkv"), 1);
  Access::drainServerQueue(*bridge);
  const std::string closed = test::httpGetBody(port, fixture.readyURLs.at(0).path());
  EXPECT_NE(closed.find("#EXT-X-ENDLIST"), std::string::npos) << closed;
  // The first pass, the extension and the finishing pass make three; the trickle must not have
  // started one.
  EXPECT_EQ(Access::passCount(*bridge), 3);
  // The joined passes decode to exactly the source's pictures: none repeated, none left out.
  const std::vector<std::string> expected = videoFrameChecksums(full);
  // 12 seconds at 25 frames a second. Checking it first keeps two empty lists from passing as
  // equal when decoding fails.
  ASSERT_EQ(expected.size(), 300u);
  const std::vector<std::string> joined = videoFrameChecksums(fixture.readyURLs.at(0).absoluteString());
  // The lists are compared inside EXPECT_TRUE so that a failure prints the first differing frame
  // and the playlist, not hundreds of checksums.
  EXPECT_TRUE(joined == expected) << firstDifference(expected, joined) << "\n" << closed;
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgeEndToEnd, AGrowingPartDownloadIsExtendedAndCompletesWhenRenamed) {
  TOOLS_OR_SKIP(tools);
  ENCODER_OR_SKIP(tools, kH264);
  expectAGrowingPartDownloadJoinsExactly(tools, kH264, "640x360");
}

TEST(PartialMediaStreamBridgeEndToEnd, AGrowingHEVCPartDownloadJoinsItsFragmentedMP4PassesExactly) {
  TOOLS_OR_SKIP(tools);
  ENCODER_OR_SKIP(tools, kHEVC);
  // Smaller pictures: the HEVC encoder is slow with noise.
  expectAGrowingPartDownloadJoinsExactly(tools, kHEVC, "320x240");
}

TEST(PartialMediaStreamBridgeEndToEnd, AFirstPassKilledMidwayIsResumedAndTheFilmEndsWhole) {
  TOOLS_OR_SKIP(tools);
  PipelineFixture fixture;
  useRealIntervals(fixture);
  // A transcode of a long source, so that the pass is still busy when it is killed.
  auto bridge = startBusyTranscode(fixture, tools, 40);
  ASSERT_TRUE(bridge);
  ::kill(Access::activeProcess(*bridge)->processIdentifier(), SIGKILL);
  // SIGKILL cannot be caught, so ffmpeg has no chance to close its playlist. The bridge must
  // notice the early end, go on from what was delivered and complete the film.
  ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, kDeadline));
  ASSERT_TRUE(test::isCompleted(bridge->state())) << fixture.failures.size();
  EXPECT_GE(Access::passCount(*bridge), 2);
  // SIGKILL is signal 9, and the single log line shows that the pass which took over was not cut
  // short the same way.
  EXPECT_EQ(fixture.logLines("Live bridge pass ended early (signal 9)"), 1);
  Access::drainServerQueue(*bridge);
  const std::string playlist = test::httpGetBody(Access::server(*bridge).boundPort(), fixture.readyURLs.at(0).path());
  EXPECT_NE(playlist.find("#EXT-X-ENDLIST"), std::string::npos) << playlist;
  // Re-encoded, so the pictures differ from the source's; but every frame is there exactly once.
  const std::vector<std::string> joined = videoFrameChecksums(fixture.readyURLs.at(0).absoluteString());
  // 40 seconds at 25 frames a second make 1000. A repeated stretch at the join would give more and
  // a gap fewer.
  EXPECT_EQ(joined.size(), 1000u) << playlist;
  bridge->stopSession();
}

// A file written in real time under its final name while the bridge reads it: the bridge follows it on
// its copy rung and the joined passes so far decode to the recording's pictures from the first on, each once.
void expectAFileRecordedLiveJoinsExactly(const Tools& tools, const SourceCodec& codec) {
  PipelineFixture fixture;
  useRealIntervals(fixture);
  // A short interval lets the watcher pick up growth several times during the eight seconds of
  // recording.
  fixture.options.growthWatchIntervalSeconds = 0.5;
  const std::string media = fixture.home().root().path() + "/media";
  std::filesystem::create_directories(media);
  const std::string recording = media + "/recording.mkv";
  // Written in real time, under its final name, while the bridge reads it.
  std::vector<std::string> arguments = {"-v",       "error",
                                        "-nostdin", "-re",
                                        "-f",       "lavfi",
                                        "-i",       "testsrc=size=320x240:rate=25:duration=8",
                                        "-vf",      "noise=alls=40:allf=t"};
  arguments.insert(arguments.end(), codec.options.begin(), codec.options.end());
  arguments.insert(arguments.end(), {"-g", "25", "-pix_fmt", "yuv420p", "-f", "matroska", recording});
  // With -re ffmpeg reads its source at playing speed, so the recording takes about eight seconds
  // and the file grows while the bridge works.
  platform::ChildProcess recorder(tools.ffmpeg.path(), arguments);
  recorder.launch();
  // Waiting for a size, not a time, ensures that the file holds its header and some pictures
  // before the bridge probes it, however slowly the encoder starts.
  ASSERT_TRUE(serveMainQueueUntil(
      [&] { return std::filesystem::exists(recording) && std::filesystem::file_size(recording) > 150'000; }, 20s));
  auto bridge = fixture.makeBridge(tools.ffmpeg, tools.ffprobe);
  bridge->start(platform::Url::fileURL(recording), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  // The final name gives no hint that the file is unfinished. A terminal state here means that the
  // bridge took the part written so far for the whole film, or gave up on it.
  ASSERT_TRUE(serveMainQueueUntil([&] { return !recorder.isRunning() || isTerminal(bridge->state()); }, kDeadline));
  ASSERT_FALSE(isTerminal(bridge->state())) << "the bridge stopped while the recording went on: "
                                            << (fixture.failures.empty() ? "completed" : fixture.failures[0].technicalDetails);
  // Status 0 means that the recorder closed the file properly, so it can serve as the reference
  // for the comparison below.
  ASSERT_EQ(recorder.waitUntilExit(), 0);
  // The last growth is picked up by the watcher; then a check finds nothing more.
  serveMainQueueUntil([&] { return false; }, 2s);
  std::optional<PartialGrowthRefreshOutcome> outcome;
  auto check = [&]() -> asio::awaitable<void> { outcome = co_await bridge->checkForNewDownloadedDataNow(); };
  // Asks again while the answer is that a pass is already reading, since the stream would still be
  // changing. Any other answer ends the loop, and 20 rounds with 200 ms pauses keep it from
  // running forever.
  for (int round = 0; round < 20; ++round) {
    // Cleared so that the answer read below comes from this round.
    outcome.reset();
    platform::MainQueue::runUntilComplete(check());
    if (outcome->kind != PartialGrowthRefreshOutcome::Kind::unchanged ||
        outcome->headline.find("already reading") == std::string::npos) {
      break;
    }
    serveMainQueueUntil([&] { return false; }, 200ms);
  }
  // Nothing tells the bridge that a file under its final name is finished, so it is expected to go
  // on streaming and watching.
  ASSERT_TRUE(test::isStreaming(bridge->state()));
  EXPECT_EQ(bridge->state().liveStatus()->profile, codec.copyProfile);
  EXPECT_TRUE(bridge->state().liveStatus()->isWatchingForGrowth);
  EXPECT_GE(Access::passCount(*bridge), 2);

  // The joined stream so far, closed for decoding: the recording's pictures from the first on, each once.
  Access::drainServerQueue(*bridge);
  const uint16_t port = Access::server(*bridge).boundPort();
  const std::string playlist = test::httpGetBody(port, fixture.readyURLs.at(0).path());
  const std::string base = fixture.readyURLs.at(0).absoluteString();
  // The playlist's address up to and including its last slash, which turns a name such as
  // seg_00000.ts into a full address.
  const std::string folder = base.substr(0, base.rfind('/') + 1);
  const std::string mapTag = "#EXT-X-MAP:URI=\"";
  std::string closed;
  std::size_t start = 0;
  while (start < playlist.size()) {
    std::size_t end = playlist.find('\n', start);
    if (end == std::string::npos) end = playlist.size();
    const std::string line = playlist.substr(start, end - start);
    start = end + 1;
    // Segment and initialisation-segment addresses are relative to the served playlist.
    if (line.rfind(mapTag, 0) == 0) {
      // The tag constant ends with the opening quote, so the folder is slipped in between the
      // quote and the file name, and the closing quote comes along with the rest of the line.
      closed += mapTag + folder + line.substr(mapTag.size()) + "\n";
    } else {
      // Tags and empty lines are copied unchanged; what is left are segment names, which get the
      // folder in front.
      closed += (line.empty() || line.front() == '#' ? line : folder + line) + "\n";
    }
  }
  // Without the end tag ffmpeg would treat the copy as live and keep reloading it for new
  // segments.
  closed += "#EXT-X-ENDLIST\n";
  const std::string closedPath = fixture.home().root().write("joined.m3u8", closed);
  const std::vector<std::string> expected = videoFrameChecksums(recording);
  // 8 seconds at 25 frames a second.
  ASSERT_EQ(expected.size(), 200u);
  // ffmpeg by default does not let a playlist opened from a local file fetch over HTTP, so the
  // protocols are listed here.
  const std::vector<std::string> joined = videoFrameChecksums(closedPath, {"-protocol_whitelist", "file,http,tcp"});
  // The stream is still open, so its newest pictures may be missing. At least 120 of the 200
  // frames, or 4.8 seconds, must be there.
  ASSERT_GE(joined.size(), 120u) << closed;
  ASSERT_LE(joined.size(), expected.size()) << closed;
  // The upper bound asserted above keeps this end iterator inside the list. Comparing with the
  // beginning of the recording still catches a gap or a repeat at a join.
  const std::vector<std::string> prefix(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(joined.size()));
  EXPECT_TRUE(joined == prefix) << firstDifference(prefix, joined) << "\n" << closed;
  bridge->stopSession();
}

TEST(PartialMediaStreamBridgeEndToEnd, AFileRecordedLiveIsFollowedAndItsPassesJoinExactly) {
  TOOLS_OR_SKIP(tools);
  ENCODER_OR_SKIP(tools, kH264);
  expectAFileRecordedLiveJoinsExactly(tools, kH264);
}

TEST(PartialMediaStreamBridgeEndToEnd, AnHEVCFileRecordedLiveJoinsItsFragmentedMP4PassesExactly) {
  TOOLS_OR_SKIP(tools);
  ENCODER_OR_SKIP(tools, kHEVC);
  expectAFileRecordedLiveJoinsExactly(tools, kHEVC);
}

// A loopback port that listens but never answers (the kernel completes connections without accept), or,
// once closed, refuses them.
class SilentPort {
 public:
  // Binding with port 0 lets the kernel choose a free port, which getsockname then reads back. If
  // a call fails, port_ stays 0, and the test asserts against that.
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 16) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~SilentPort() { closeNow(); }
  // Two copies would close the same descriptor.
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  // Still returns the number after closeNow, so a test can aim at the port that now refuses.
  uint16_t port() const { return port_; }
  // May be called more than once: the descriptor becomes -1 after the first call, so the
  // destructor does not close a number that has since been given to something else.
  void closeNow() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

TEST(PartialMediaStreamBridgeEndToEnd, AServerThatRefusesOrStallsFailsAfterOneRungAsANetworkProblem) {
  TOOLS_OR_SKIP(tools);
  struct Row {
    const char* what;
    bool refuses;
  };
  for (const Row row : {Row{"refused", true}, Row{"stalled", false}}) {
    SCOPED_TRACE(row.what);
    PipelineFixture fixture;
    // The stalled server accepts the connection and stays silent, so this limit is what ends the
    // wait for a first segment, well inside the 15 seconds allowed below.
    fixture.options.firstSegmentLimitRemoteSeconds = 2;
    SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    // The port is closed after its number was checked and before the bridge starts, so the
    // connection is refused from the first try.
    if (row.refuses) silent.closeNow();
    auto bridge = fixture.makeBridge(tools.ffmpeg);
    const auto started = std::chrono::steady_clock::now();
    bridge->start(*platform::Url::parse("http://127.0.0.1:" + std::to_string(silent.port()) + "/film.mkv"),
                  PartialMediaBridgeReason::nonNativeRemoteStream, std::nullopt);
    ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, kDeadline));
    ASSERT_TRUE(test::isFailed(bridge->state()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    // The probe's text and one rung make two.
    EXPECT_EQ(fixture.stageTexts().size(), 2u) << "one rung: the others would only wait as long again";
    ASSERT_EQ(fixture.failures.size(), 1u);
    const PartialMediaDiagnostic& failure = fixture.failures[0];
    EXPECT_EQ(failure.title, "Could not reach the stream's server");
    EXPECT_NE(failure.measuredCause.find("127.0.0.1"), std::string::npos) << failure.measuredCause;
    // The advice must not send the user after an encrypted file when the server could not be
    // reached.
    EXPECT_EQ(failure.remediation.find("encrypted"), std::string::npos) << failure.remediation;
  }
}

TEST(PartialMediaStreamBridgeEndToEnd, StopSessionWhilePollingLeavesNoChildNoFolderAndPublishesNothing) {
  TOOLS_OR_SKIP(tools);
  PipelineFixture fixture;
  useRealIntervals(fixture);
  // A transcode of a long source: ffmpeg is still busy when the first segments are ready.
  auto bridge = startBusyTranscode(fixture, tools, 60);
  ASSERT_TRUE(bridge);
  // The process and the folder are noted before the stop, because the bridge may have neither to
  // show afterwards.
  const pid_t pid = Access::activeProcess(*bridge)->processIdentifier();
  const std::string root = Access::activeRootDir(*bridge)->path();
  ASSERT_TRUE(test::processExists(pid));
  bridge->stopSession();
  // Counted after stopSession has returned, so what it published itself is included and just later
  // additions would fail the checks below.
  const std::size_t published = fixture.states.size();
  const std::size_t events = fixture.events.size();
  EXPECT_TRUE(test::waitForProcessGone(pid, 15s)) << "no ffmpeg child is left";
  // The folder may be removed after stopSession returns, so the main queue is served until it is
  // gone.
  EXPECT_TRUE(serveMainQueueUntil([&] { return !std::filesystem::exists(root); }, 15s));
  // One full second of main-queue work gives a leftover poll or callback of the stopped session
  // time to publish something.
  serveMainQueueUntil([] { return false; }, 1s);
  EXPECT_EQ(fixture.states.size(), published);
  EXPECT_EQ(fixture.events.size(), events);
  EXPECT_EQ(bridge->state(), PartialBridgeState::idle());
}

}  // namespace
}  // namespace strevio
