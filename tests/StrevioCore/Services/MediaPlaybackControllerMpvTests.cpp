// The controller's transport on the real libmpv player, headless: published time from the periodic
// observer, the play state from the time-control status, an exact seek and the pause at the end.
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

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

TEST(MediaPlaybackControllerOnMpv, PlaysSeeksExactlyPausesAndStopsAtTheEnd) {
  auto player = std::make_shared<platform::MpvPlayerBackend>(platform::MpvPlayerBackend::Options{"null", "null"});
  if (!player->isRunning()) GTEST_SKIP() << "libmpv cannot be loaded here: " << player->startupError();
  const test::ScopedHome home;
  const std::string path = home.root().path() + "/movie.mp4";
  if (!test::runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=7", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=7", "-c:v", "libx264", "-g", "25", "-c:a", "aac", "-shortest",
                        path})) {
    GTEST_SKIP() << "ffmpeg is missing";
  }
  MediaPlaybackController::Options options;
  options.ffmpegURL = std::optional<Url>();
  options.ffprobeURL = std::optional<Url>();
  options.player = player;
  options.logger = std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(home.root().path() + "/logs", true),
                                                         tarn::TarnAppLogger::defaultMaxFileBytes, 1,
                                                         tarn::TarnAppLogger::VersionProvider{});
  options.bridgeOptions.logger = options.logger;
  auto controller = std::make_unique<MediaPlaybackController>(std::move(options));

  const Url url = Url::fileURL(path);
  std::shared_ptr<platform::PlayerItem> item = player->makeItem(url, {true});
  player->replaceCurrentItem(item);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() != platform::PlayerItemStatus::unknown; }, 30s));
  ASSERT_EQ(item->status(), platform::PlayerItemStatus::readyToPlay) << item->errorMessage().value_or("");
  Access::setCurrentItem(*controller, StrevioMediaItem(platform::Uuid(), std::nullopt, url, false, item->duration(), 0,
                                                       platform::Date(0)));
  Access::setDuration(*controller, item->duration());
  int reports = 0;
  controller->onTimeUpdate = [&](double) { ++reports; };

  controller->play();
  ASSERT_TRUE(serveMainQueueUntil([&] { return controller->currentTime() > 0.5; }, 30s));
  EXPECT_TRUE(controller->isPlaying());
  EXPECT_FALSE(controller->isBuffering());
  EXPECT_GE(reports, 3);

  controller->pause();
  controller->seek(5.0, true);
  EXPECT_EQ(controller->currentTime(), 5.0);
  ASSERT_TRUE(serveMainQueueUntil([&] { return std::abs(item->currentTime() - 5.0) < 0.1; }, 30s))
      << item->currentTime();
  test::serveMainQueueFor(300ms);
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_NEAR(controller->currentTime(), 5.0, 0.1);

  // Played on to the end, the player pauses on the last frame and the play state follows.
  controller->setPlaybackRate(2);
  controller->play();
  EXPECT_TRUE(controller->isPlaying());
  ASSERT_TRUE(serveMainQueueUntil([&] { return !controller->isPlaying(); }, 30s));
  EXPECT_NEAR(item->currentTime(), 7.0, 0.2);

  // From the end, play starts again from the beginning.
  controller->play();
  EXPECT_EQ(controller->currentTime(), 0);
  ASSERT_TRUE(serveMainQueueUntil([&] { return controller->isPlaying() && controller->currentTime() > 0.2; }, 30s));
  EXPECT_LT(item->currentTime(), 6.0);

  controller->tearDown();
  EXPECT_FALSE(player->currentItem());
}

}  // namespace
}  // namespace strevio
