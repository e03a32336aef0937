// The controller's frame capture: the picture at the published position, rendered by the media layer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Player/SimulatedPlayerBackend.h"
#include "StrevioCore/Services/MediaInspection.h"
#include "StrevioCore/Services/MediaPlaybackController.h"
#include "tests/StrevioCore/Services/MediaPlaybackControllerTestAccess.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using Access = MediaPlaybackControllerTestAccess;
using platform::Url;

// Drives captureFramePNG() on a controller with a simulated player and checks which file the frame
// comes from, at which time, and which error is thrown. The tests put state straight into the
// controller through Access, without running load(), and capture() then blocks until the coroutine
// has ended. Expected pictures are not stored: the same file and time are rendered again with
// MediaInspection::renderFramePNGNow and the bytes compared, so the tests rely on that rendering
// being repeatable.
const std::vector<uint8_t> kPNGSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

class MediaPlaybackFrameCaptureTests : public testing::Test {
 protected:
  std::unique_ptr<MediaPlaybackController> makeController() {
    MediaPlaybackController::Options options;
    // Both program addresses are empty, so the frames expected below have to be made without an
    // ffmpeg or ffprobe given to the controller.
    options.ffmpegURL = std::optional<Url>();
    options.ffprobeURL = std::optional<Url>();
    options.player = player_;
    options.logger = std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(home_.root().path() + "/logs", true),
                                                           tarn::TarnAppLogger::defaultMaxFileBytes, 1,
                                                           tarn::TarnAppLogger::VersionProvider{});
    // The bridge has a logger option of its own; it is filled before the options are moved into
    // the controller.
    options.bridgeOptions.logger = options.logger;
    return std::make_unique<MediaPlaybackController>(std::move(options));
  }

  static StrevioMediaItem itemFor(const Url& url) {
    return StrevioMediaItem(platform::Uuid(), std::nullopt, url, false, 2, 0, platform::Date(0));
  }

  // Runs the capture to its end on the main queue; the error it threw, if any.
  static std::optional<MediaPlaybackError> capture(MediaPlaybackController& controller, std::vector<uint8_t>& png) {
    std::optional<MediaPlaybackError> failure;
    // The lambda is a temporary that owns the captures the coroutine uses. It lives until this
    // full expression ends, which is after runUntilComplete has returned.
    platform::MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
      try {
        // The assignment happens only when the await returns, so a throw leaves the caller's
        // vector as it was.
        png = co_await controller.captureFramePNG();
      } catch (const MediaPlaybackError& error) {
        failure = error;
      }
    }());
    return failure;
  }

  test::ScopedHome home_;
  std::shared_ptr<platform::SimulatedPlayerBackend> player_ = std::make_shared<platform::SimulatedPlayerBackend>();
};

TEST_F(MediaPlaybackFrameCaptureTests, WithoutAnItemThrowsNoActiveMedia) {
  auto controller = makeController();
  std::vector<uint8_t> png;
  const std::optional<MediaPlaybackError> failure = capture(*controller, png);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errorCase(), MediaPlaybackError::Case::noActiveMedia);
  EXPECT_TRUE(png.empty());
}

TEST_F(MediaPlaybackFrameCaptureTests, ANegativePositionRendersTheFirstFrameAsPNG) {
  STREVIO_SAMPLE_OR_SKIP(path, test::SampleMedia::videoWithAudioMP4);
  const Url url = Url::fileURL(path);
  auto controller = makeController();
  Access::setCurrentItem(*controller, itemFor(url));
  // A published time of -0.2 has to give the same bytes as a render at 0, so a negative position
  // is raised to 0 and not refused.
  Access::setCurrentTime(*controller, -0.2);
  std::vector<uint8_t> png;
  const std::optional<MediaPlaybackError> failure = capture(*controller, png);
  ASSERT_FALSE(failure) << failure->what();
  // Asserted first because the next check reads eight bytes through the iterators, which a shorter
  // vector does not have.
  ASSERT_GE(png.size(), kPNGSignature.size());
  EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8), kPNGSignature);
  EXPECT_EQ(png, MediaInspection::renderFramePNGNow(url, 0));
  // Backs up the match at 0: if the picture were the same at both times, that match would say
  // nothing about the position.
  EXPECT_NE(png, MediaInspection::renderFramePNGNow(url, 1.5)) << "the test picture changes over time";
}

TEST_F(MediaPlaybackFrameCaptureTests, UsesThePlayersItemBeforeTheLoadedItemsAddress) {
  STREVIO_SAMPLE_OR_SKIP(path, test::SampleMedia::videoWithAudioMP4);
  const Url url = Url::fileURL(path);
  auto controller = makeController();
  player_->replaceCurrentItem(player_->makeItem(url, {}));
  // This file is not created, so a capture that preferred the loaded item's address could not
  // succeed.
  Access::setCurrentItem(*controller, itemFor(Url::fileURL(home_.root().path() + "/gone.mkv")));
  Access::setCurrentTime(*controller, 1.0);
  std::vector<uint8_t> png;
  const std::optional<MediaPlaybackError> failure = capture(*controller, png);
  ASSERT_FALSE(failure) << failure->what();
  EXPECT_EQ(png, MediaInspection::renderFramePNGNow(url, 1.0));
}

TEST_F(MediaPlaybackFrameCaptureTests, ThroughTheBridgeTheFrameComesFromTheLoadedFileAndARemoteItemHasNone) {
  STREVIO_SAMPLE_OR_SKIP(path, test::SampleMedia::videoWithAudioMP4);
  auto controller = makeController();
  // The bridge's playlist on the loopback address, whose path is a local file's.
  const Url playlist = *Url::parse("http://127.0.0.1:8765" + path);
  // The player's item has an http address, so the capture falls back to the loaded item's file
  // address.
  player_->replaceCurrentItem(player_->makeItem(playlist, {}));
  Access::setCurrentItem(*controller, itemFor(Url::fileURL(path)));
  Access::setCurrentTime(*controller, 1.0);
  std::vector<uint8_t> png;
  std::optional<MediaPlaybackError> failure = capture(*controller, png);
  ASSERT_FALSE(failure) << failure->what();
  EXPECT_EQ(png, MediaInspection::renderFramePNGNow(Url::fileURL(path), 1.0));

  // A remote item played as it is: there is no file to take a frame from.
  Access::setCurrentItem(*controller, itemFor(playlist));
  // The first capture filled the vector and a failing one does not write to it, so without this
  // the empty check would see the old picture. Both addresses are now http with a path that exists
  // on disk, which shows that the path alone does not make an item local.
  png.clear();
  failure = capture(*controller, png);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errorCase(), MediaPlaybackError::Case::frameCaptureFailed);
  EXPECT_EQ(failure->payload(), "Frames are captured from local files only.");
  EXPECT_TRUE(png.empty());
}

TEST_F(MediaPlaybackFrameCaptureTests, AFrameThatCannotBeMadeThrowsFrameCaptureFailedWithTheCause) {
  // The address is a local file, so the capture gets past the local-files check and fails in the
  // rendering.
  const std::string path = home_.root().write("notes.mp4", "just some text, not a movie\n");
  auto controller = makeController();
  Access::setCurrentItem(*controller, itemFor(Url::fileURL(path)));
  std::vector<uint8_t> png;
  const std::optional<MediaPlaybackError> failure = capture(*controller, png);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errorCase(), MediaPlaybackError::Case::frameCaptureFailed);
  EXPECT_FALSE(failure->payload().empty());
  // what() is a fixed prefix followed by the payload; the payload alone is the media layer's own
  // message.
  EXPECT_EQ(std::string(failure->what()), "Could not capture video frame: " + failure->payload());
  try {
    (void)MediaInspection::renderFramePNGNow(Url::fileURL(path), 0);
    ADD_FAILURE() << "the media layer rendered a text file";
  } catch (const MediaInspectionError& error) {
    EXPECT_EQ(failure->payload(), error.what()) << "the media layer's message is passed on";
  }
}

}  // namespace
}  // namespace strevio
