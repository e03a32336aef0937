// The load pipeline end to end on the headless libmpv player and the real live bridge, with media made
// here: an MP4 and a complete MKV with two audio tracks play directly (the MKV with its menus), an MKV
// handed to the bridge plays from its loopback playlist, a growing ".part" MKV plays and grows, and an
// MP4 whose index has not arrived is blocked with the preflight's diagnostic.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Player/MpvPlayerBackend.h"
#include "StrevioCore/Services/MediaPlaybackController.h"
#include "tests/StrevioCore/Services/MediaPlaybackControllerTestAccess.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using namespace std::chrono_literals;
using Access = MediaPlaybackControllerTestAccess;
using platform::Url;
using test::serveMainQueueUntil;

// Runs a controller on a real player and real ffmpeg, so most results arrive after load() has
// returned: a test loads a file, then serves the main queue until a published value appears. SetUp
// builds the controller only when the player runs and both programs are found, and skips the test
// otherwise. Waits on the playback clock also end when onError adds to errors_, so a failed load
// shows at once and not at the time limit. The player's current address and the bridge's state
// tell whether a file was opened directly or through the bridge.
class MediaPlaybackControllerLoadOnMpv : public testing::Test {
 protected:
  void SetUp() override {
    // In mpv, "null" names the outputs that discard picture and sound, so neither a display nor a
    // sound device is needed.
    player_ = std::make_shared<platform::MpvPlayerBackend>(platform::MpvPlayerBackend::Options{"null", "null"});
    if (!player_->isRunning()) GTEST_SKIP() << "libmpv cannot be loaded here: " << player_->startupError();
    ffmpeg_ = test::findProgram("ffmpeg");
    ffprobe_ = test::findProgram("ffprobe");
    if (!ffmpeg_ || !ffprobe_) GTEST_SKIP() << "ffmpeg or ffprobe missing";
    std::filesystem::create_directories(folder());
    MediaPlaybackController::Options options;
    options.ffmpegURL = Url::fileURL(*ffmpeg_);
    options.ffprobeURL = Url::fileURL(*ffprobe_);
    options.player = player_;
    options.logger = std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(home_.root().path() + "/logs", true),
                                                           tarn::TarnAppLogger::defaultMaxFileBytes, 1,
                                                           tarn::TarnAppLogger::VersionProvider{});
    options.bridgeOptions.logger = options.logger;
    controller_ = std::make_unique<MediaPlaybackController>(std::move(options));
    controller_->onError = [this](const std::string& text) { errors_.push_back(text); };
  }
  void TearDown() override {
    // TearDown also runs after SetUp has skipped, and then the controller was not made.
    if (controller_) controller_->tearDown();
    // errors_ is declared after controller_ and would be destroyed first. Releasing the controller
    // here keeps onError from reaching a vector that is gone.
    controller_.reset();
  }

  std::string folder() const { return home_.root().path() + "/media"; }
  static StrevioMediaItem item(const std::string& path) {
    return StrevioMediaItem(platform::Uuid(), std::nullopt, Url::fileURL(path), false, 0, 0, platform::Date(0));
  }
  // Encodes a 320x240 test picture and a 440 Hz tone and returns whether ffmpeg succeeded. No
  // output format is passed, so ffmpeg takes the container from the extension of the path.
  bool makeMedia(const std::string& path, double seconds, bool noisy = false) {
    std::vector<std::string> arguments{"-f", "lavfi", "-i",
                                       "testsrc=size=320x240:rate=25:duration=" + std::to_string(seconds)};
    arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds)});
    // Noise keeps the picture from compressing to nothing, so a partial file holds a few seconds.
    if (noisy) arguments.insert(arguments.end(), {"-vf", "noise=alls=30:allf=t"});
    // At 25 frames per second, a group size of 25 puts at most one second between key frames, so
    // the stream can be cut at close points. The output options have to stand after both inputs
    // and before the path.
    arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p",
                                       "-c:a", "aac", "-shortest", path});
    return test::runFFmpeg(arguments);
  }
  bool isStreamingFromLoopback() const {
    const auto item = player_->currentItem();
    return item && item->url().scheme() == "http" && item->url().host() == std::optional<std::string>("127.0.0.1");
  }

  test::ScopedHome home_;
  std::shared_ptr<platform::MpvPlayerBackend> player_;
  std::optional<std::string> ffmpeg_;
  std::optional<std::string> ffprobe_;
  std::unique_ptr<MediaPlaybackController> controller_;
  std::vector<std::string> errors_;
};

TEST_F(MediaPlaybackControllerLoadOnMpv, AnMP4PlaysDirectly) {
  const std::string path = folder() + "/movie.mp4";
  ASSERT_TRUE(makeMedia(path, 4));
  controller_->load(item(path), std::nullopt, true, false);
  // Checked before the queue is served: a file that plays directly is attached inside load()
  // itself.
  EXPECT_TRUE(player_->currentItem() && player_->currentItem()->url() == Url::fileURL(path));
  ASSERT_TRUE(serveMainQueueUntil([&] { return controller_->currentTime() > 1.0 || !errors_.empty(); }, 60s));
  // The text after the check is evaluated only when the check fails, and then the list has an
  // entry, so front() is valid.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(controller_->isPlaying());
  // The technical record does not come with the playback clock, so it gets a wait of its own.
  ASSERT_TRUE(serveMainQueueUntil([&] { return controller_->technicalInfo().has_value(); }, 30s));
  EXPECT_EQ(controller_->technicalInfo()->container(), "MP4");
  EXPECT_EQ(controller_->technicalInfo()->width(), 320);
  // The tolerance allows for audio packets that do not end exactly at 4 seconds.
  EXPECT_NEAR(controller_->duration(), 4.0, 0.2);
  EXPECT_EQ(controller_->videoSize(), (platform::Size{320, 240}));
  EXPECT_TRUE(Access::liveBridge(*controller_).state() == PartialBridgeState::idle());
}

TEST_F(MediaPlaybackControllerLoadOnMpv, ACompleteDubbedMKVPlaysDirectlyWithEveryAudioAndSubtitleTrack) {
  STREVIO_SAMPLE_OR_SKIP(sample, test::SampleMedia::dubbedMKV);
  const std::string path = folder() + "/film.mkv";
  std::filesystem::copy_file(sample, path);
  controller_->load(item(path), std::nullopt, true, false);
  // libmpv opens the container itself: no bridge, and the preflight's report stays as it is.
  EXPECT_TRUE(player_->currentItem() && player_->currentItem()->url() == Url::fileURL(path));
  ASSERT_TRUE(controller_->preflightReport());
  // The plan still names a reason for the bridge, so the report alone does not tell which way
  // load() went; the player's address and the idle bridge do.
  EXPECT_EQ(controller_->preflightReport()->recommendedPlan.reason(),
            std::optional<PartialMediaBridgeReason>(PartialMediaBridgeReason::nonNativeLocalContainer));
  ASSERT_TRUE(serveMainQueueUntil(
      [&] {
        return (controller_->embeddedAudioTracks().size() == 2 && controller_->embeddedSubtitleTracks().size() == 2) ||
               !errors_.empty();
      },
      60s))
      << "audio " << controller_->embeddedAudioTracks().size() << " subs "
      << controller_->embeddedSubtitleTracks().size();
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(controller_->embeddedAudioTracks()[1].languageCode(), std::optional<std::string>("tur"));
  EXPECT_TRUE(controller_->embeddedAudioTracks()[0].isSelected());
  EXPECT_EQ(controller_->embeddedSubtitleTracks()[0].languageCode(), std::optional<std::string>("eng"));
  ASSERT_TRUE(serveMainQueueUntil([&] { return controller_->currentTime() > 0.5 || !errors_.empty(); }, 60s));
  EXPECT_TRUE(Access::liveBridge(*controller_).state() == PartialBridgeState::idle());
  EXPECT_FALSE(controller_->errorMessage());

  // The Turkish dub is chosen, and the menu follows.
  controller_->selectEmbeddedAudioTrack(1);
  ASSERT_TRUE(serveMainQueueUntil(
      [&] {
        const auto& tracks = controller_->embeddedAudioTracks();
        // The size is checked first so that the indexes stay within the list. Track 1 has to be
        // marked and track 0 cleared, so a menu with two selected entries does not pass.
        return tracks.size() == 2 && tracks[1].isSelected() && !tracks[0].isSelected();
      },
      30s));
}

TEST_F(MediaPlaybackControllerLoadOnMpv, AnMKVStartedOnTheBridgePlaysFromItsLoopbackPlaylist) {
  const std::string path = folder() + "/show.mkv";
  ASSERT_TRUE(makeMedia(path, 5));
  controller_->load(item(path), std::nullopt, true, true);
  // The queue is not served before the next two checks, so buffering and the preparing state have
  // to be in place when this call returns.
  controller_->startLiveStreamBridgeManually();
  EXPECT_TRUE(controller_->isBuffering());
  EXPECT_TRUE(controller_->partialBridgeState().isPreparing());
  ASSERT_TRUE(serveMainQueueUntil([&] { return isStreamingFromLoopback() || !errors_.empty(); }, 90s));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_TRUE(serveMainQueueUntil([&] { return controller_->currentTime() > 1.0 || !errors_.empty(); }, 60s));
  EXPECT_TRUE(errors_.empty());
  ASSERT_TRUE(controller_->technicalInfo());
  EXPECT_EQ(controller_->technicalInfo()->container(), "MKV");
  EXPECT_EQ(controller_->technicalInfo()->videoCodec(), "H264");
  EXPECT_FALSE(controller_->technicalInfo()->isUnsupportedContainer());
  EXPECT_EQ(controller_->videoSize(), (platform::Size{320, 240}));
  // Only a positive length is asked for, not 5 seconds, because the published length follows what
  // the bridge has buffered so far.
  EXPECT_GT(controller_->duration(), 0);
  EXPECT_TRUE(controller_->partialBridgeState().liveStatus().has_value());
}

TEST_F(MediaPlaybackControllerLoadOnMpv, AGrowingPartMKVPlaysAndGrows) {
  const std::string whole = home_.root().path() + "/whole.mkv";
  ASSERT_TRUE(makeMedia(whole, 12, true));
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(whole));
  ASSERT_GT(size, 1'000'000) << "enough for a growth step";
  const std::string part = folder() + "/film.mkv.part";
  // Brings the part file to the given number of bytes by copying what is missing from the whole
  // file. With a whole of 5,000,000 bytes, the first call writes 2,000,000; the second finds have
  // = 2,000,000 and copies the remaining 3,000,000 from that offset.
  const auto writeUpTo = [&](int64_t bytes) {
    const int64_t have = std::filesystem::exists(part) ? static_cast<int64_t>(std::filesystem::file_size(part)) : 0;
    // The byte flags make dd read skip, seek and count as bytes and not as blocks of 65536.
    // conv=notrunc keeps the bytes already in the file, which the bridge may have open at that
    // time.
    const std::string command =
        have == 0
            ? "head -c " + std::to_string(bytes) + " '" + whole + "' > '" + part + "'"
            : "dd if='" + whole + "' of='" + part +
                  "' bs=65536 iflag=skip_bytes,count_bytes oflag=seek_bytes conv=notrunc status=none skip=" +
                  std::to_string(have) + " seek=" + std::to_string(have) + " count=" + std::to_string(bytes - have);
    return test::runProgram("/bin/sh", {"-c", command}).exitCode == 0;
  };
  ASSERT_TRUE(writeUpTo(size * 2 / 5));

  // A partial download goes to the bridge without being asked.
  controller_->load(item(part), std::nullopt, true, false);
  ASSERT_EQ(controller_->preflightReport()->recommendedPlan.reason(),
            std::optional<PartialMediaBridgeReason>(PartialMediaBridgeReason::incompleteDownloadExtension));
  ASSERT_TRUE(serveMainQueueUntil([&] { return isStreamingFromLoopback() || !errors_.empty(); }, 90s));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_TRUE(serveMainQueueUntil([&] { return controller_->currentTime() > 0.5 || !errors_.empty(); }, 60s));
  // The first pass ends at the download's edge; wait for the bridge to follow the file.
  ASSERT_TRUE(serveMainQueueUntil(
      [&] {
        const auto status = controller_->partialBridgeState().liveStatus();
        return (status && status->isWatchingForGrowth) || !errors_.empty();
      },
      90s));
  // Taken once the bridge has caught up with the file, so a longer duration later comes from the
  // bytes added next.
  const double before = controller_->duration();
  EXPECT_GT(before, 0);

  ASSERT_TRUE(writeUpTo(size));
  std::optional<PartialGrowthRefreshOutcome> outcome;
  platform::MainQueue::runUntilComplete(
      [&]() -> asio::awaitable<void> { outcome = co_await controller_->refreshPartialMediaGrowth(); }());
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, PartialGrowthRefreshOutcome::Kind::extended) << outcome->headline;
  EXPECT_GT(controller_->duration(), before);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(MediaPlaybackControllerLoadOnMpv, AnMP4WhoseIndexHasNotArrivedIsBlockedWithThePreflightDiagnostic) {
  STREVIO_SAMPLE_OR_SKIP(truncated, test::SampleMedia::truncatedMP4);
  const std::string path = folder() + "/recording.mp4";
  std::filesystem::copy_file(truncated, path);
  // Autoplay and the bridge flag are both on, so it is the blocking plan that keeps the file from
  // the player and from the bridge.
  controller_->load(item(path), std::nullopt, true, true);
  ASSERT_TRUE(controller_->activeDiagnostic());
  ASSERT_TRUE(controller_->preflightReport());
  const PartialMediaDiagnostic* planned = controller_->preflightReport()->recommendedPlan.diagnostic();
  ASSERT_NE(planned, nullptr);
  EXPECT_EQ(*controller_->activeDiagnostic(), *planned);
  EXPECT_EQ(planned->code, PartialMediaDiagnosticCode::moovAtomMissing);
  // One entry, made of title, line break and measured cause: the failure is reported once.
  EXPECT_EQ(errors_, std::vector<std::string>{planned->title + "\n" + planned->measuredCause});
  EXPECT_FALSE(player_->currentItem());
  // Gives queued work 300 ms to run, so the checks after it also cover a start that would come
  // late.
  test::serveMainQueueFor(300ms);
  EXPECT_FALSE(controller_->isPlaying());
  EXPECT_TRUE(controller_->partialBridgeState() == PartialBridgeState::idle());
}

}  // namespace
}  // namespace strevio
