// The libmpv player on the live bridge's HLS stream: an MKV made here is bridged by the real ffmpeg and
// served from the bridge's loopback server, and the headless player plays it to its end.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Player/MpvPlayerBackend.h"
#include "tests/StrevioCore/Services/PartialMediaStreamBridgePipelineSupport.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using namespace std::chrono_literals;
using test::serveMainQueueUntil;

// Makes a six-second MKV, lets the bridge turn it into a playlist on the loopback server, and
// plays that playlist headless until the end is reported. The player is created first, so a
// machine without libmpv skips before any media is made. The waits follow the data: a ready URL or
// a failure, then the item leaving unknown, then the end or a failed item. Both outcomes end a
// wait, so a broken run does not sit out its timeout.
TEST(MpvLiveBridgePlayback, AnHLSStreamBridgedFromAnMKVPlaysToItsEnd) {
  auto player = std::make_unique<platform::MpvPlayerBackend>(platform::MpvPlayerBackend::Options{"null", "null"});
  if (!player->isRunning()) GTEST_SKIP() << "libmpv cannot be loaded here: " << player->startupError();
  const auto ffmpeg = test::findProgram("ffmpeg");
  const auto ffprobe = test::findProgram("ffprobe");
  if (!ffmpeg || !ffprobe) GTEST_SKIP() << "ffmpeg or ffprobe missing";

  test::PipelineFixture fixture;
  // Default options replace the fixture's and keep just its logger, so the bridge runs with its
  // own intervals and limits against the real tools.
  PartialMediaStreamBridge::Options real;
  real.logger = fixture.options.logger;
  fixture.options = real;
  const std::string folder = fixture.home().root().path() + "/media";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/film.mkv";
  // With -g 25 at 25 frames a second a keyframe comes at least once a second, which gives the
  // bridge places to cut.
  ASSERT_TRUE(test::runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-f", "lavfi", "-i",
                               "sine=frequency=440:duration=6", "-c:v", "libx264", "-g", "25", "-c:a", "aac",
                               "-shortest", path}));

  auto bridge = fixture.makeBridge(platform::Url::fileURL(*ffmpeg), platform::Url::fileURL(*ffprobe));
  bridge->start(platform::Url::fileURL(path), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  ASSERT_TRUE(serveMainQueueUntil([&] { return !fixture.readyURLs.empty() || !fixture.failures.empty(); }, 90s));
  ASSERT_EQ(fixture.readyURLs.size(), 1u) << "the bridge failed";
  const platform::Url playlist = fixture.readyURLs[0];
  EXPECT_EQ(playlist.scheme(), "http");
  EXPECT_EQ(playlist.host(), std::optional<std::string>("127.0.0.1"));

  std::shared_ptr<platform::PlayerItem> item = player->makeItem(playlist, {});
  int ends = 0;
  // Registered before the item becomes current, so that an early end is not missed. A count, not a
  // flag, shows a repeated report.
  platform::PlayerObservation end = item->observeDidPlayToEnd([&] { ++ends; });
  player->replaceCurrentItem(item);
  player->playImmediately(2);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() != platform::PlayerItemStatus::unknown; }, 60s));
  ASSERT_EQ(item->status(), platform::PlayerItemStatus::readyToPlay) << item->errorMessage().value_or("");
  ASSERT_TRUE(
      serveMainQueueUntil([&] { return ends == 1 || item->status() == platform::PlayerItemStatus::failed; }, 90s))
      << "position " << item->currentTime();
  EXPECT_EQ(ends, 1) << item->errorMessage().value_or("");
  EXPECT_TRUE(test::isCompleted(bridge->state()));
  // Any position from 5.5 to 6.5 seconds passes, which proves that the end was reported at the end
  // and not midway.
  EXPECT_NEAR(item->currentTime(), 6.0, 0.5);

  // The player lets go of the stream before the bridge that serves it is torn down.
  player->replaceCurrentItem(nullptr);
  bridge->tearDown();
}

}  // namespace
}  // namespace strevio
