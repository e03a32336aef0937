// The bridge on a disk that is full or fills up: a failure that names the folder and the condition,
// never a complete-looking short stream and never a verdict on the film. Fake tools and a fake free-space
// reading first, then the real ffmpeg on a small tmpfs where this system lets the test mount one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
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

// Checks what the bridge reports when its temporary folder has no room, first with shell scripts
// as ffmpeg and a made-up free-space reading, then with real ffmpeg on a small mounted tmpfs. A
// test sets the options or mounts the disk, makes the bridge, starts it and serves the main queue
// until this predicate sees a completed or failed state. Completion ends the wait too, so a wrong
// success shows up at once as a failed assertion and not as a timeout. The fixture collects the
// failures, stage texts and ready URLs that are then compared.
bool isTerminal(const PartialBridgeState& state) { return test::isCompleted(state) || test::isFailed(state); }

// Built from the bridge's own folder name constant, so the path expected in the message follows
// the path in use.
std::string bridgeRoot() {
  return platform::PerUserTemporaryRoot::location(PartialMediaStreamBridge::kTemporaryRootName);
}

// What every disk-full ending must say.
void expectNoSpaceFailure(const PipelineFixture& fixture, const PartialMediaStreamBridge& bridge) {
  // A failed ASSERT here leaves this helper, not the calling test. The size check also protects
  // the read of failures[0] below.
  ASSERT_TRUE(test::isFailed(bridge.state()));
  ASSERT_EQ(fixture.failures.size(), 1u);
  const PartialMediaDiagnostic& failure = fixture.failures[0];
  EXPECT_EQ(failure.title, "Not enough disk space for the live stream");
  // The system's own wording must reach both the measured cause and the technical details, while
  // the folder is required in the measured cause.
  EXPECT_NE(failure.measuredCause.find("No space left on device"), std::string::npos) << failure.measuredCause;
  EXPECT_NE(failure.measuredCause.find(bridgeRoot()), std::string::npos) << failure.measuredCause;
  EXPECT_NE(failure.technicalDetails.find("No space left on device"), std::string::npos) << failure.technicalDetails;
  EXPECT_EQ(failure.measuredCause.find("corrupt"), std::string::npos) << "the film is not blamed";
}

// A fake ffmpeg that writes one segment, then sleeps.
std::string oneSegmentThenSleep(const std::string& seconds) {
  // The loop runs over the arguments and leaves the last one, the playlist path, in $last; the
  // segment goes into the same folder. The segment is written before the playlist that lists it,
  // and no end tag is written, so the playlist looks unfinished.
  return "for last; do :; done\ndir=$(dirname \"$last\")\n"
         "printf 'segment-bytes' > \"$dir/seg_00000.ts\"\n"
         "printf '#EXTM3U\\n#EXTINF:2.000000,\\nseg_00000.ts\\n' > \"$last\"\nsleep " +
         seconds + "\n";
}

TEST(PartialMediaStreamBridgeDiskSpace, AFullDiskFromTheStartFailsAtOnceWithoutWalkingTheLadder) {
  PipelineFixture fixture;
  // The reading is 4096 bytes whatever folder is asked about. The script itself can still write
  // its few bytes, so it is the reading that says the disk is full.
  fixture.options.freeSpace = [](const std::string&) { return std::optional<uint64_t>(4096); };
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", oneSegmentThenSleep("0")));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, 20s));
  expectNoSpaceFailure(fixture, *bridge);
  // The stage texts are one for the probe and one for each rung tried: 1 + 1 = 2 here, where
  // walking three rungs would give 4.
  EXPECT_EQ(fixture.stageTexts().size(), 2u) << "one rung, not three";
  EXPECT_TRUE(fixture.readyURLs.empty());
  // The session folder may go a little after the failed state is published, so its removal is
  // waited for.
  EXPECT_TRUE(serveMainQueueUntil([&] { return fixture.temporaryRootIsEmpty(); }, 10s));
}

TEST(PartialMediaStreamBridgeDiskSpace, TheDiskFillingWhileThePassRunsEndsThePassAndTheStream) {
  PipelineFixture fixture;
  // Starts at 2^40 bytes, far more than the stream needs. It is atomic so that the test can change
  // it while the bridge reads it, and shared so that the callback in the options keeps it alive.
  auto room = std::make_shared<std::atomic<uint64_t>>(uint64_t(1) << 40);
  fixture.options.freeSpace = [room](const std::string&) { return std::optional<uint64_t>(room->load()); };
  // The 30-second sleep keeps the process alive long after its segment is written, so the pass is
  // still running when the space disappears.
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", oneSegmentThenSleep("30")));
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return !fixture.readyURLs.empty(); }, 20s));
  // Read while the pass is active, because the process may no longer be reachable through the
  // bridge after the failure.
  const pid_t pid = Access::activeProcess(*bridge)->processIdentifier();
  // The drop comes after the stream was announced as ready, so this failure has to come from
  // watching the running pass and not from a check at the start.
  room->store(1024);
  ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, 20s));
  ASSERT_TRUE(test::isFailed(bridge->state()));
  ASSERT_EQ(fixture.failures.size(), 1u);
  EXPECT_EQ(fixture.failures[0].title, "Not enough disk space for the live stream");
  EXPECT_TRUE(test::waitForProcessGone(pid, 15s)) << "the pass is stopped";
}

TEST(PartialMediaStreamBridgeDiskSpace, APassThatEndsCleanlyWithEmptySegmentsIsAFullDiskNotACompleteFilm) {
  PipelineFixture fixture;
  // What ffmpeg 5.1 leaves when its writes fail for want of space: status 0, a listed segment of 0 bytes.
  auto bridge = fixture.makeBridge(fixture.writeTool(
      "ffmpeg",
      "for last; do :; done\ndir=$(dirname \"$last\")\n"
      "printf 'segment-bytes' > \"$dir/seg_00000.ts\"\n: > \"$dir/seg_00001.ts\"\n"
      "printf '#EXTM3U\\n#EXTINF:2.0,\\nseg_00000.ts\\n#EXTINF:2.0,\\nseg_00001.ts\\n#EXT-X-ENDLIST\\n' "
      "> \"$last\"\nsleep 0.3\nexit 0\n"));
  // No free-space reading is faked in this test. The script exits with 0 and closes its playlist,
  // so the listed segment of 0 bytes is the sign that writes were lost.
  bridge->start(fixture.sourceFile("movie.mkv"), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, 20s));
  ASSERT_TRUE(test::isFailed(bridge->state())) << "never completed with a silent hole";
  // at() throws when no failure was recorded, which the test framework reports, where an index
  // would read past the end.
  EXPECT_EQ(fixture.failures.at(0).title, "Not enough disk space for the live stream");
}

TEST(PartialMediaStreamBridgeDiskSpace, AGrowingDownloadWhoseDiskFillsUpFailsOnceAndIsNotExtendedAgain) {
  PipelineFixture fixture;
  auto room = std::make_shared<std::atomic<uint64_t>>(uint64_t(1) << 40);
  fixture.options.freeSpace = [room](const std::string&) { return std::optional<uint64_t>(room->load()); };
  // At 50 ms a round the watcher has time for several rounds in the 300 ms pause below, so a
  // second attempt would show.
  fixture.options.growthWatchIntervalSeconds = 0.05;
  auto bridge = fixture.makeBridge(fixture.writeTool("ffmpeg", oneSegmentThenSleep("0")));
  const platform::Url source = fixture.sourceFile("film.mkv.part", std::string(300000, 'x'));
  bridge->start(source, PartialMediaBridgeReason::incompleteDownloadExtension, std::nullopt);
  // The file must not grow before the watcher exists; otherwise the first pass could read the new
  // bytes itself.
  ASSERT_TRUE(serveMainQueueUntil([&] { return Access::hasGrowthWatcher(*bridge); }, 20s));
  // The space goes before the file grows, so the attempt caused by the growth meets a full disk.
  // The growth is 900000 - 300000 = 600000 bytes, well above a trickle that would be ignored.
  room->store(1024);
  platform::FileIO::writeFileAtomically(source.path(), std::string(900000, 'x'));
  ASSERT_TRUE(serveMainQueueUntil([&] { return test::isFailed(bridge->state()); }, 20s));
  EXPECT_TRUE(serveMainQueueUntil([&] { return !Access::hasGrowthWatcher(*bridge); }, 10s)) << "the watcher ends";
  // The condition is never true, so this serves the main queue for the full 300 ms and gives a
  // late second failure the chance to arrive.
  serveMainQueueUntil([] { return false; }, 300ms);
  EXPECT_TRUE(test::isFailed(bridge->state()));
  EXPECT_EQ(fixture.failures.size(), 1u);
  EXPECT_EQ(fixture.failures.at(0).title, "Not enough disk space for the live stream");
  bridge->stopSession();
}

// A tmpfs of the given size over the fixture's temporary folder, for as long as the object lives.
class SmallDisk {
 public:
  // TMPDIR is read here, so the fixture must exist first. The film must also be made before, and
  // the bridge started after, or its sessions would not land on the small disk.
  explicit SmallDisk(const std::string& size) {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr) return;
    path_ = tmp;
    std::filesystem::create_directories(path_);
    const test::ProcessOutput mount =
        test::runProgram("/bin/sh", {"-c", "mount -t tmpfs -o size=" + size + " strevio-test '" + path_ + "'"});
    // The exit status decides whether there is a disk. The mount's error text is kept for the skip
    // message, since mounting often needs rights that a test run lacks.
    mounted_ = mount.exitCode == 0;
    reason_ = mount.err;
  }
  ~SmallDisk() {
    // Unmounts just what this object mounted. The -l option detaches the folder at once even if a
    // process still has files open there.
    if (mounted_) test::runProgram("/bin/sh", {"-c", "umount -l '" + path_ + "'"});
  }
  // A copy would unmount the same folder a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  bool mounted_ = false;
  // Stays in place when the constructor returns early; otherwise the mount's error output replaces
  // it.
  std::string reason_ = "TMPDIR is not set";
};

// A film made for the test, outside the temporary folder that the small disk will cover.
std::string filmOutsideTheDisk(const PipelineFixture& fixture, std::vector<std::string> arguments) {
  const std::string media = fixture.home().root().path() + "/media";
  std::filesystem::create_directories(media);
  arguments.push_back(media + "/film.mkv");
  // An empty string means that ffmpeg failed, which the callers assert against before they mount
  // anything.
  return test::runFFmpeg(arguments) ? arguments.back() : std::string();
}

TEST(PartialMediaStreamBridgeDiskSpace, RealFFmpegFillingASmallTmpfsEndsInAFailureThatNamesTheFolder) {
  const std::optional<test::BridgeTools> tools = test::findBridgeTools();
  if (!tools) GTEST_SKIP() << "ffmpeg or ffprobe missing";
  PipelineFixture fixture;
  // The film lives outside the small disk; the bridge's sessions live on it.
  const std::string film = filmOutsideTheDisk(
      fixture, {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=12", "-vf", "noise=alls=40:allf=t", "-c:v",
                "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
  ASSERT_FALSE(film.empty());
  // The noise filter keeps the encoder from shrinking the picture. A film above 3,000,000 bytes
  // cannot fit as a copy on a disk of 1500k, which is 1,536,000 bytes, so ffmpeg is sure to run
  // out of room.
  ASSERT_GT(std::filesystem::file_size(film), 3'000'000u);
  SmallDisk disk("1500k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();
  // Only ffmpeg's failing writes can tell here: the free-space floor is off.
  fixture.options.minimumFreeBytes = 0;
  // Declared after the disk, so the bridge is destroyed before the folder beneath it is unmounted.
  auto bridge = fixture.makeBridge(tools->ffmpeg, tools->ffprobe);
  bridge->start(platform::Url::fileURL(film), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, 60s));
  expectNoSpaceFailure(fixture, *bridge);
  bridge->stopSession();
  serveMainQueueUntil([&] { return fixture.temporaryRootIsEmpty(); }, 10s);
}

TEST(PartialMediaStreamBridgeDiskSpace, RealFFmpegOnATmpfsThatIsFullFromTheStartFailsAtOnce) {
  const std::optional<test::BridgeTools> tools = test::findBridgeTools();
  if (!tools) GTEST_SKIP() << "ffmpeg or ffprobe missing";
  PipelineFixture fixture;
  const std::string film = filmOutsideTheDisk(fixture, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4",
                                                        "-c:v", "libx264", "-preset", "ultrafast"});
  ASSERT_FALSE(film.empty());
  SmallDisk disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();
  // The free-space floor keeps the fixture's value here, unlike in the test above. A disk of 1 MiB
  // is expected to lie below it, so the bridge should give up without walking the ladder.
  auto bridge = fixture.makeBridge(tools->ffmpeg, tools->ffprobe);
  const auto started = std::chrono::steady_clock::now();
  bridge->start(platform::Url::fileURL(film), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return isTerminal(bridge->state()); }, 60s));
  expectNoSpaceFailure(fixture, *bridge);
  EXPECT_EQ(fixture.stageTexts().size(), 2u) << "one rung, not three";
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  bridge->stopSession();
}

}  // namespace
}  // namespace strevio
