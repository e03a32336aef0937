// The seek bar's preview: buckets, the debounce on a clock driven by hand, the picture cache and its
// object identity, clearing and reset, and a real frame fitted into 336 x 190.
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.h"
#include "StrevioCore/Services/ThumbnailPreviewService.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using platform::Url;
using Image = ThumbnailPreviewService::Image;

// The continuous clock by hand: a sleep ends when advance() passes its deadline, or throws when its
// task is cancelled first.
class ManualSleepClock {
 public:
  // The lambda is no coroutine itself; it passes a plain pointer to sleepOn, whose frame keeps its
  // own copy. The sleep therefore does not depend on the lambda staying alive, but the clock has
  // to outlive it.
  std::function<asio::awaitable<void>(double)> sleeper() {
    return [this](double seconds) { return sleepOn(this, seconds); };
  }
  // Takes the due sleeps off the list before waking them by cancelling their timers, so waiting()
  // stops counting them at once. The coroutines themselves go on when the main queue is served
  // next.
  void advance(double seconds) {
    now_ += seconds;
    std::vector<Waiter> due;
    std::erase_if(waiters_, [&](const Waiter& waiter) {
      // The small margin absorbs rounding when several steps add up to the deadline: 0.030 + 0.014
      // + 0.001 has to count as 0.045.
      if (waiter.deadline > now_ + 1e-9) return false;
      due.push_back(waiter);
      return true;
    });
    for (const Waiter& waiter : due) waiter.timer->cancel();
  }
  int sleepsStarted() const { return sleepsStarted_; }
  // A sleep whose task was cancelled is still counted until its coroutine resumes and removes
  // itself, so serve the main queue before relying on this number.
  std::size_t waiting() const { return waiters_.size(); }
  std::vector<double> requestedIntervals() const { return intervals_; }

 private:
  struct Waiter {
    double deadline;
    std::shared_ptr<asio::steady_timer> timer;
  };

  static asio::awaitable<void> sleepOn(ManualSleepClock* clock, double seconds) {
    // Measured from the moment the coroutine starts to run, not from the request. A test that
    // advances the clock before serving the main queue moves the start along with it, and the
    // sleep then still has its full time ahead.
    const double deadline = clock->now_ + seconds;
    clock->sleepsStarted_ += 1;
    clock->intervals_.push_back(seconds);
    // Set to the end of time, so real time does not end the wait. It ends by cancellation, either
    // from advance() or with the task.
    auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                      std::chrono::steady_clock::time_point::max());
    clock->waiters_.push_back({deadline, timer});
    bool cancelled = false;
    try {
      co_await timer->async_wait(asio::use_awaitable);
    } catch (const asio::system_error&) {
      // Both endings raise the same error, and the time tells them apart: at 0.045 or later a
      // 0.045 s sleep from 0 is over normally, while at 0.030 it must have been cancelled from
      // outside.
      cancelled = clock->now_ + 1e-9 < deadline;  // cancelled with its task
    }
    // Needed for the cancelled sleep, which is still listed; after advance() there is nothing left
    // to remove.
    std::erase_if(clock->waiters_, [&](const Waiter& waiter) { return waiter.timer == timer; });
    if (cancelled) throw asio::system_error(asio::error::operation_aborted);
  }

  double now_ = 0;
  int sleepsStarted_ = 0;
  std::vector<double> intervals_;
  std::vector<Waiter> waiters_;
};

// Pictures made to order on the worker thread: each render is recorded, and its picture is as wide as
// the number of the render.
class RecordingRenderer {
 public:
  std::function<std::optional<platform::GraphicsImage>(const Url&, double)> renderer() {
    // Holds the shared state rather than the recorder, so a render still running on its worker has
    // valid memory even after the recorder is gone.
    return [state = state_](const Url& url, double seconds) -> std::optional<platform::GraphicsImage> {
      std::lock_guard lock(state->mutex);
      // Recorded before the failure check, so failed renders count too and use up a number: after
      // one success and one failure, the next picture is 3 wide.
      state->calls.push_back({url, seconds});
      if (state->fails) return std::nullopt;
      platform::GraphicsImage image;
      image.width = static_cast<uint32_t>(state->calls.size());
      image.height = 1;
      image.rgba.assign(image.width * 4, 255);
      return image;
    };
  }
  std::size_t count() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls.size();
  }
  std::vector<double> times() const {
    std::lock_guard lock(state_->mutex);
    std::vector<double> out;
    for (const auto& call : state_->calls) out.push_back(call.second);
    return out;
  }
  void setFails(bool fails) {
    std::lock_guard lock(state_->mutex);
    state_->fails = fails;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::pair<Url, double>> calls;
    bool fails = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Puts the hand-driven clock and the recording renderer in place of the real ones. A test asks for
// a preview, serves the main queue until the task sleeps, advances the clock and serves again,
// because neither the sleep nor the publishing moves on while the queue is idle.
class ThumbnailPreviewServiceTests : public testing::Test {
 protected:
  std::unique_ptr<ThumbnailPreviewService> makeService() {
    ThumbnailPreviewService::Environment environment;
    environment.sleep = clock_.sleeper();
    environment.render = renderer_.renderer();
    return std::make_unique<ThumbnailPreviewService>(std::move(environment));
  }
  // Lets the pending task reach its sleep, passes the debounce and waits for the given render count.
  bool passDebounceUntilRenders(std::size_t renders) {
    // The sleep must be registered before the clock moves; otherwise its deadline would lie beyond
    // the advance and the render would not start.
    if (!reachSleep()) return false;
    clock_.advance(ThumbnailPreviewService::debounceSeconds);
    // Met as soon as the render has been recorded on the worker, which is before its picture is
    // published. Tests that look at the picture wait for its width next.
    return test::serveMainQueueUntil([&] { return renderer_.count() >= renders; }, std::chrono::seconds(10));
  }
  // Serves the main queue until a render task waits on the clock.
  bool reachSleep() {
    // First lets a cancelled task's sleep finish ending, so that only a live sleep counts.
    test::serveMainQueueFor(std::chrono::milliseconds(5));
    return test::serveMainQueueUntil([&] { return clock_.waiting() > 0; }, std::chrono::seconds(10));
  }
  // Serves the main queue until the published picture is `width` renders wide.
  static bool waitForImageWidth(const ThumbnailPreviewService& service, uint32_t width) {
    // The recording renderer makes each picture as wide as its render number, so the width tells
    // which render is on show.
    return test::serveMainQueueUntil(
        [&] { return service.currentPreviewImage() && service.currentPreviewImage()->width == width; },
        std::chrono::seconds(10));
  }

  test::ScopedHome home_;
  ManualSleepClock clock_;
  RecordingRenderer renderer_;
  const Url movie_ = Url::fileURL("/media/movie.mp4");
};

TEST_F(ThumbnailPreviewServiceTests, WithoutUsableMediaRequestsShowNothing) {
  struct Row {
    const char* label;
    std::optional<Url> url;
    double duration;
    double request;
  };
  const std::vector<Row> rows = {
      {"never configured", std::nullopt, 100, 10},
      {"remote address", Url::parse("https://example.com/movie.mp4"), 100, 10},
      {"duration 0", Url::fileURL("/media/a.mp4"), 0, 10},
      {"negative duration", Url::fileURL("/media/a.mp4"), -20, 10},
      {"duration not a number", Url::fileURL("/media/a.mp4"), std::numeric_limits<double>::quiet_NaN(), 10},
      {"time not a number", Url::fileURL("/media/a.mp4"), 100, std::numeric_limits<double>::quiet_NaN()},
      {"time infinite", Url::fileURL("/media/a.mp4"), 100, std::numeric_limits<double>::infinity()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    auto service = makeService();
    int timeDeliveries = 0;
    auto subscription = service->subscribeToCurrentPreviewTime([&](const std::optional<double>&) { ++timeDeliveries; });
    // The first row leaves the service unconfigured on purpose; the others configure it with
    // something that must be refused.
    if (std::string(row.label) != "never configured") service->configure(row.url, row.duration);
    service->requestPreview(row.request);
    test::serveMainQueueFor(std::chrono::milliseconds(5));
    // Far beyond the debounce, so a render wrongly scheduled would have had its chance to run.
    clock_.advance(1);
    test::serveMainQueueFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(service->currentPreviewTime().has_value());
    EXPECT_EQ(service->currentPreviewImage(), nullptr);
    EXPECT_EQ(timeDeliveries, 1);  // the value given at subscription only
  }
  EXPECT_EQ(renderer_.count(), 0u);
}

TEST_F(ThumbnailPreviewServiceTests, BucketsAtTheEdges) {
  struct Row {
    double duration;
    double request;
    double publishedTime;
    double frameTime;
  };
  const double wide = 7200.0 / 140;
  const std::vector<Row> rows = {
      {100, 12.4, 12.4, 12},
      {100, 12.6, 12.6, 13},
      {100, 12.5, 12.5, 13},
      {7200, 7300, 7200, 7200},
      {100, -5, 0, 0},
      {100, 100, 100, 100},
      {50, 49.5, 49.5, 50},
      {50, 0.49, 0.49, 0},
      {7200, wide * 0.49, wide * 0.49, 0},
      {7200, wide * 0.51, wide * 0.51, wide},
      {7200, 7199, 7199, 7200},
      {0.4, 0.3, 0.3, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "duration " << row.duration << " at " << row.request);
    // A recorder per row, so the count starts from 0 and the first entry belongs to this row.
    RecordingRenderer renderer;
    ThumbnailPreviewService::Environment environment;
    environment.sleep = clock_.sleeper();
    environment.render = renderer.renderer();
    ThumbnailPreviewService service(std::move(environment));
    service.configure(movie_, row.duration);
    service.requestPreview(row.request);
    // Checked before the queue is served: the time is published within the request itself, without
    // waiting for the debounce or the picture.
    ASSERT_TRUE(service.currentPreviewTime().has_value());
    EXPECT_DOUBLE_EQ(*service.currentPreviewTime(), row.publishedTime);
    ASSERT_TRUE(reachSleep());
    clock_.advance(ThumbnailPreviewService::debounceSeconds);
    ASSERT_TRUE(test::serveMainQueueUntil([&] { return renderer.count() == 1; }, std::chrono::seconds(10)));
    EXPECT_NEAR(renderer.times()[0], row.frameTime, 1e-9);
  }
}

TEST_F(ThumbnailPreviewServiceTests, TwoRequestsWithinTheDebounceRenderOnce) {
  auto service = makeService();
  service->configure(movie_, 100);
  service->requestPreview(12.4);
  ASSERT_TRUE(reachSleep());
  clock_.advance(0.030);
  // 11.6 rounds to 12 just as 12.4 does, so this request joins the pending one and does not
  // restart the debounce. The render is therefore due 45 ms after the first request's sleep began.
  service->requestPreview(11.6);  // the same bucket
  test::serveMainQueueFor(std::chrono::milliseconds(5));
  clock_.advance(0.014);
  test::serveMainQueueFor(std::chrono::milliseconds(20));
  EXPECT_EQ(renderer_.count(), 0u);  // 44 ms: still waiting
  clock_.advance(0.001);
  ASSERT_TRUE(waitForImageWidth(*service, 1));
  test::serveMainQueueFor(std::chrono::milliseconds(20));
  EXPECT_EQ(renderer_.count(), 1u);
  // One sleep for two requests shows that the second scheduled no task of its own, while the
  // published time still follows the later request.
  EXPECT_EQ(clock_.sleepsStarted(), 1);
  EXPECT_EQ(clock_.requestedIntervals(), std::vector<double>{0.045});
  EXPECT_DOUBLE_EQ(*service->currentPreviewTime(), 11.6);
}

TEST_F(ThumbnailPreviewServiceTests, ANewBucketCancelsThePendingRender) {
  auto service = makeService();
  service->configure(movie_, 100);
  service->requestPreview(5);
  // Lets the task for bucket 5 reach its sleep, so the next request has a sleeping task to cancel
  // and not one that has yet to start.
  test::serveMainQueueFor(std::chrono::milliseconds(5));
  service->requestPreview(6);
  ASSERT_TRUE(passDebounceUntilRenders(1));
  ASSERT_TRUE(waitForImageWidth(*service, 1));
  test::serveMainQueueFor(std::chrono::milliseconds(20));
  EXPECT_EQ(renderer_.times(), std::vector<double>{6});
}

TEST_F(ThumbnailPreviewServiceTests, CacheHitsPublishTheSameObjectAtOnce) {
  auto service = makeService();
  service->configure(movie_, 100);
  std::vector<Image> published;
  auto subscription = service->subscribeToCurrentPreviewImage([&](const Image& image) { published.push_back(image); });

  service->requestPreview(12);
  ASSERT_TRUE(passDebounceUntilRenders(1));
  ASSERT_TRUE(waitForImageWidth(*service, 1));
  // Images compare by pointer, so the equality checks below mean the same object and not just the
  // same pixels.
  const Image first = service->currentPreviewImage();

  // While bucket 13 renders, bucket 12's picture stays.
  service->requestPreview(13);
  EXPECT_EQ(service->currentPreviewImage(), first);
  ASSERT_TRUE(passDebounceUntilRenders(2));
  ASSERT_TRUE(waitForImageWidth(*service, 2));
  const Image second = service->currentPreviewImage();

  service->requestPreview(12.2);
  EXPECT_EQ(service->currentPreviewImage(), first);  // at once, the very object
  service->requestPreview(11.8);                     // already shown: not published again
  EXPECT_DOUBLE_EQ(*service->currentPreviewTime(), 11.8);
  test::serveMainQueueFor(std::chrono::milliseconds(5));
  clock_.advance(1);
  test::serveMainQueueFor(std::chrono::milliseconds(20));
  EXPECT_EQ(renderer_.count(), 2u);
  // Null is the value delivered at subscription. Returning to bucket 12 publishes its picture once
  // more; asking for it while it is shown adds nothing, and the time alone is updated.
  EXPECT_EQ(published, (std::vector<Image>{nullptr, first, second, first}));
}

TEST_F(ThumbnailPreviewServiceTests, ACachedBucketLeavesThePendingRenderRunningWhichFillsTheCache) {
  auto service = makeService();
  service->configure(movie_, 100);
  service->requestPreview(3);
  ASSERT_TRUE(passDebounceUntilRenders(1));
  ASSERT_TRUE(waitForImageWidth(*service, 1));
  const Image three = service->currentPreviewImage();

  service->requestPreview(5);  // pending
  ASSERT_TRUE(reachSleep());
  service->requestPreview(3);  // cached: shown at once, bucket 5 keeps rendering
  EXPECT_EQ(service->currentPreviewImage(), three);
  clock_.advance(ThumbnailPreviewService::debounceSeconds);
  // The render for bucket 5 runs though the latest request was for bucket 3: a cache hit starts no
  // task and cancels none.
  ASSERT_TRUE(test::serveMainQueueUntil([&] { return renderer_.count() == 2; }));
  test::serveMainQueueFor(std::chrono::milliseconds(20));
  EXPECT_EQ(service->currentPreviewImage(), three);  // bucket 5 is no longer the latest request

  service->requestPreview(5);  // now from the cache
  ASSERT_NE(service->currentPreviewImage(), nullptr);
  // Width 2 marks the second render, whose result went into the cache without being shown.
  EXPECT_EQ(service->currentPreviewImage()->width, 2u);
  test::serveMainQueueFor(std::chrono::milliseconds(5));
  clock_.advance(1);
  test::serveMainQueueFor(std::chrono::milliseconds(20));
  EXPECT_EQ(renderer_.count(), 2u);
}

TEST_F(ThumbnailPreviewServiceTests, AFailedRenderIsNotRepeatedUntilAnotherBucketIsAsked) {
  auto service = makeService();
  service->configure(movie_, 100);
  service->requestPreview(20);
  ASSERT_TRUE(passDebounceUntilRenders(1));
  ASSERT_TRUE(waitForImageWidth(*service, 1));
  const Image twenty = service->currentPreviewImage();

  renderer_.setFails(true);
  service->requestPreview(30);
  ASSERT_TRUE(passDebounceUntilRenders(2));
  test::serveMainQueueFor(std::chrono::milliseconds(20));
  EXPECT_EQ(service->currentPreviewImage(), twenty);  // kept until a later render succeeds
  // 30.2 falls in bucket 30, which has just failed. The service remembers that and schedules
  // nothing, so small movements of the pointer do not repeat a hopeless render.
  service->requestPreview(30.2);
  test::serveMainQueueFor(std::chrono::milliseconds(5));
  clock_.advance(1);
  test::serveMainQueueFor(std::chrono::milliseconds(20));
  EXPECT_EQ(renderer_.count(), 2u);

  renderer_.setFails(false);
  // Asking for another bucket clears the memory of the failure. The request for 30 right after it
  // replaces the pending 40, so the third render is the one for 30.
  service->requestPreview(40);
  service->requestPreview(30);
  ASSERT_TRUE(passDebounceUntilRenders(3));
  EXPECT_EQ(renderer_.times().back(), 30);
}

TEST_F(ThumbnailPreviewServiceTests, ResetDropsPendingWorkAndTheCache) {
  auto service = makeService();
  service->configure(movie_, 100);
  service->requestPreview(10);
  ASSERT_TRUE(passDebounceUntilRenders(1));
  ASSERT_TRUE(waitForImageWidth(*service, 1));

  service->requestPreview(50);  // pending
  test::serveMainQueueFor(std::chrono::milliseconds(5));
  service->reset();
  EXPECT_EQ(service->currentPreviewImage(), nullptr);
  EXPECT_FALSE(service->currentPreviewTime().has_value());
  clock_.advance(1);
  test::serveMainQueueFor(std::chrono::milliseconds(30));
  // Still the first render alone: the pending one for bucket 50 ended with the reset, although the
  // clock has since passed its deadline.
  EXPECT_EQ(renderer_.count(), 1u);
  service->requestPreview(10);  // unconfigured now
  EXPECT_FALSE(service->currentPreviewTime().has_value());

  // Bucket 10 was rendered before the reset. Configuring the same file again must not bring that
  // picture back, so a second render is needed.
  service->configure(movie_, 100);
  service->requestPreview(10);  // the cache went with the reset
  EXPECT_EQ(service->currentPreviewImage(), nullptr);
  ASSERT_TRUE(passDebounceUntilRenders(2));
}

TEST_F(ThumbnailPreviewServiceTests, ARenderThatEndsAfterTheMediaChangedIsDropped) {
  // A render held on its worker until the test lets it go.
  auto gate = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::atomic<bool>>(false);
  ThumbnailPreviewService::Environment environment;
  environment.sleep = clock_.sleeper();
  // Captures both flags by value as shared pointers, since the worker may still be reading them
  // after the test body has ended.
  environment.render = [gate, started](const Url&, double) -> std::optional<platform::GraphicsImage> {
    started->store(true);
    // Gives up after 2000 * 5 ms = 10 s, so a test that ends early does not hold the worker for
    // good.
    for (int i = 0; i < 2000 && !gate->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return platform::GraphicsImage{1, 1, {1, 2, 3, 4}};
  };
  ThumbnailPreviewService service(std::move(environment));
  service.configure(movie_, 100);
  service.requestPreview(10);
  ASSERT_TRUE(reachSleep());
  clock_.advance(ThumbnailPreviewService::debounceSeconds);
  ASSERT_TRUE(test::serveMainQueueUntil([&] { return started->load(); }));
  // Changes the media once the render has started, when cancelling its sleep can no longer stop
  // it. The result has to be discarded when it arrives.
  service.configure(Url::fileURL("/media/other.mp4"), 100);
  gate->store(true);
  test::serveMainQueueFor(std::chrono::milliseconds(100));
  EXPECT_EQ(service.currentPreviewImage(), nullptr);
  // Going back to the first file would reveal a late picture stored under its bucket, as a cached
  // one is shown within the request.
  service.configure(movie_, 100);
  service.requestPreview(10);
  EXPECT_EQ(service.currentPreviewImage(), nullptr);  // nothing was cached for it either
}

TEST_F(ThumbnailPreviewServiceTests, ClearingAnEmptyPreviewPublishesNothing) {
  auto service = makeService();
  int imageDeliveries = 0;
  int timeDeliveries = 0;
  auto images = service->subscribeToCurrentPreviewImage([&](const Image&) { ++imageDeliveries; });
  auto times = service->subscribeToCurrentPreviewTime([&](const std::optional<double>&) { ++timeDeliveries; });
  service->clearPreview();
  service->configure(movie_, 100);
  service->clearPreview();
  // One delivery each, from subscribing: clearing a preview that is already empty is not announced
  // again.
  EXPECT_EQ(imageDeliveries, 1);
  EXPECT_EQ(timeDeliveries, 1);

  service->requestPreview(10);
  EXPECT_EQ(timeDeliveries, 2);
  service->requestPreview(10);  // every accepted request publishes its time
  EXPECT_EQ(timeDeliveries, 3);
  service->clearPreview();
  EXPECT_EQ(timeDeliveries, 4);
  EXPECT_FALSE(service->currentPreviewTime().has_value());
  clock_.advance(1);
  test::serveMainQueueFor(std::chrono::milliseconds(20));
  EXPECT_EQ(renderer_.count(), 0u);  // the clear cancelled the pending render
}

TEST_F(ThumbnailPreviewServiceTests, TheSameMediaWithANewDurationKeepsPictureAndCache) {
  auto service = makeService();
  service->configure(movie_, 100);
  service->requestPreview(10);
  ASSERT_TRUE(passDebounceUntilRenders(1));
  ASSERT_TRUE(waitForImageWidth(*service, 1));
  const Image shown = service->currentPreviewImage();
  // The cache goes by bucket number. Picture 10 was made at 10 s with 1 s buckets; with 280 / 140
  // = 2 s buckets, a request at 20 s also lands on number 10 and gets that picture without a
  // render.
  service->configure(movie_, 280);  // buckets 2 s wide now: bucket 10 is 20 s
  EXPECT_EQ(service->currentPreviewImage(), shown);
  EXPECT_DOUBLE_EQ(*service->currentPreviewTime(), 10);
  service->requestPreview(20);
  EXPECT_EQ(service->currentPreviewImage(), shown);
  EXPECT_EQ(renderer_.count(), 1u);
}

TEST_F(ThumbnailPreviewServiceTests, DestroyingTheServiceWithARenderPendingIsSafe) {
  auto service = makeService();
  service->configure(movie_, 100);
  service->requestPreview(10);
  test::serveMainQueueFor(std::chrono::milliseconds(5));
  // This is the reset of the unique_ptr, which destroys the service while its task sleeps, not the
  // service's own reset(). Nothing may be rendered once the clock passes the deadline.
  service.reset();
  clock_.advance(1);
  test::serveMainQueueFor(std::chrono::milliseconds(30));
  EXPECT_EQ(renderer_.count(), 0u);
}

TEST(ThumbnailPreviewServiceRealMediaTests, ASixtySecondFileGivesAFittedFrame) {
  test::ScopedHome home;
  test::TemporaryDirectory media;
  const std::string path = media.file("long.mp4");
  // 60 s at 5 frames a second are 300 frames, with a key frame at least every 25, that is every 5
  // s. Seeking thus has places to land throughout the file.
  if (!test::runFFmpeg({"-f", "lavfi", "-i", "testsrc=duration=60:size=640x480:rate=5", "-c:v", "libx264", "-preset",
                        "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", path})) {
    GTEST_SKIP() << "ffmpeg is missing or cannot make this sample";
  }
  // Built without an environment, so the real debounce and the real renderer are at work here and
  // the test needs no hand-driven clock.
  ThumbnailPreviewService service;
  service.configure(Url::fileURL(path), 60);
  service.requestPreview(30);
  ASSERT_TRUE(test::serveMainQueueUntil([&] { return service.currentPreviewImage() != nullptr; }));
  const Image image = service.currentPreviewImage();
  EXPECT_TRUE(image->isConsistent());
  // Height is the tighter limit: 190 / 480 = 0.396 against 336 / 640 = 0.525. The width follows as
  // 640 * 0.396, about 253.3, hence the tolerance of 1 for rounding.
  EXPECT_EQ(image->height, 190u);
  EXPECT_NEAR(image->width, 253.0, 1.0);  // 640 x 480 kept in shape
  EXPECT_DOUBLE_EQ(*service.currentPreviewTime(), 30);

  // Straight from the renderer: no picture for a file without video.
  const std::string audio = media.file("tone.m4a");
  ASSERT_TRUE(test::runFFmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", audio}));
  EXPECT_FALSE(ThumbnailPreviewService::renderThumbnail(Url::fileURL(audio), 0).has_value());
  EXPECT_FALSE(ThumbnailPreviewService::renderThumbnail(Url::fileURL(media.file("missing.mp4")), 0).has_value());
  // The last of the 300 frames starts at 59.8 s, so 59.9 lies after it and no later frame follows.
  // The renderer still has to give a picture there.
  const auto late = ThumbnailPreviewService::renderThumbnail(Url::fileURL(path), 59.9);
  ASSERT_TRUE(late.has_value());
  EXPECT_LE(late->width, 336u);
  EXPECT_LE(late->height, 190u);
}

}  // namespace
}  // namespace strevio
