/*
 * Checks how coroutines on the main queue hand work to the worker pool and get results, exceptions
 * and control back. runUntilComplete drives a coroutine on the calling thread, so the test's
 * thread acts as the main thread, while runOnWorker suspends the coroutine until a pool thread has
 * run the callable. A lambda coroutine called inside the argument keeps its closure object until
 * the end of the full expression, which spans the whole blocking run, so its captures stay valid
 * across suspensions.
 */
#include "Platform/Concurrency/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// Bounded waits only guard against a hang turning into a stuck test run.
constexpr auto kGuard = 30s;

// Can be moved but neither copied nor default-constructed, so a result path that creates an empty
// value to fill in later, or that copies the result, would not compile.
struct Labelled {
  explicit Labelled(std::string text) : text(std::move(text)) {}
  Labelled(Labelled&&) = default;
  Labelled& operator=(Labelled&&) = default;
  Labelled(const Labelled&) = delete;
  std::string text;
};

TEST(MainQueueTests, RunOnWorkerRunsOffTheMainThreadAndResumesOnIt) {
  const auto mainThread = std::this_thread::get_id();
  std::thread::id workerThread;
  std::thread::id resumedThread;
  int value = 0;
  MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    // The callable writes workerThread on a pool thread without a lock; this works because the
    // coroutine resumes after the callable has ended, and the checks come later still.
    value = co_await runOnWorker([&] {
      workerThread = std::this_thread::get_id();
      return 42;
    });
    resumedThread = std::this_thread::get_id();
  }());
  EXPECT_EQ(value, 42);
  EXPECT_NE(workerThread, mainThread);
  EXPECT_EQ(resumedThread, mainThread);
}

TEST(MainQueueTests, RunOnWorkerCarriesMoveOnlyResultsWithoutDefaultConstructor) {
  std::unique_ptr<int> pointer;
  std::string text;
  MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    pointer = co_await runOnWorker([] { return std::make_unique<int>(7); });
    Labelled labelled = co_await runOnWorker([] { return Labelled("subtitles"); });
    text = labelled.text;
  }());
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(*pointer, 7);
  EXPECT_EQ(text, "subtitles");
}

TEST(MainQueueTests, RunOnWorkerReleasesTheCapturesOfTheWorkOnce) {
  auto token = std::make_shared<int>(9);
  int value = 0;
  MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    auto work = [token] { return *token; };
    value = co_await runOnWorker(std::move(work));
  }());
  EXPECT_EQ(value, 9);
  // The test's own pointer must be the last one left. The copy captured by work was moved into
  // runOnWorker, so a count of 2 would mean that some stage still holds the capture, and a capture
  // released twice would have dropped the test's reference too.
  EXPECT_EQ(token.use_count(), 1);
}

TEST(MainQueueTests, RunOnWorkerWithVoidResultFinishesTheWorkBeforeResuming) {
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> ran = false;
  bool ranWhenResumed = false;
  std::thread::id resumedThread;
  MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    co_await runOnWorker([&] { ran = true; });
    // Copied right after the await, so resuming before the work was done would record false here
    // even if ran became true later.
    ranWhenResumed = ran;
    resumedThread = std::this_thread::get_id();
  }());
  EXPECT_TRUE(ranWhenResumed);
  EXPECT_EQ(resumedThread, mainThread);
}

TEST(MainQueueTests, RunOnWorkerRethrowsOnTheMainThread) {
  // Covers a callable that returns a value and one that returns void, because an awaited void
  // result has no value to carry and the exception must get through in both forms.
  struct Case {
    const char* name;
    bool returnsValue;
  };
  const auto mainThread = std::this_thread::get_id();
  for (const Case& c : {Case{"value", true}, Case{"void", false}}) {
    SCOPED_TRACE(c.name);
    std::string message;
    std::thread::id catchingThread;
    MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
      try {
        if (c.returnsValue) {
          co_await runOnWorker([]() -> int { throw std::runtime_error("worker failed"); });
        } else {
          co_await runOnWorker([] { throw std::runtime_error("worker failed"); });
        }
      } catch (const std::runtime_error& error) {
        message = error.what();
        // The catch block is part of the coroutine, so this id shows where the exception arrived,
        // not where the worker threw it.
        catchingThread = std::this_thread::get_id();
      }
    }());
    EXPECT_EQ(message, "worker failed");
    EXPECT_EQ(catchingThread, mainThread);
  }
}

TEST(MainQueueTests, RunUntilCompleteRethrowsTheTaskException) {
  auto task = []() -> asio::awaitable<void> {
    // Forces a suspension first, so the exception leaves a coroutine that has already been resumed
    // rather than one still in its first step.
    co_await runOnWorker([] {});
    throw std::logic_error("task failed");
  };
  EXPECT_THROW(MainQueue::runUntilComplete(task()), std::logic_error);
  // The queue stays usable afterwards.
  bool ran = false;
  MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    ran = true;
    co_return;
  }());
  EXPECT_TRUE(ran);
}

TEST(MainQueueTests, WorkPostedFromAWorkerRunsWhileTheTaskWaits) {
  const auto mainThread = std::this_thread::get_id();
  std::thread::id postedThread;
  bool servedInTime = false;
  MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    // The worker waits for its own posted work, which only the waiting main queue can run.
    servedInTime = co_await runOnWorker([&] {
      // The posted closure shares ownership of the promise, because the worker may wake and leave
      // this scope as soon as the future is ready, while set_value is still returning on the main
      // thread.
      auto served = std::make_shared<std::promise<void>>();
      std::future<void> done = served->get_future();
      MainQueue::post([&, served] {
        postedThread = std::this_thread::get_id();
        served->set_value();
      });
      return done.wait_for(kGuard) == std::future_status::ready;
    });
  }());
  // Stops on a timeout, since the posted closure might then not have run and postedThread would
  // say nothing.
  ASSERT_TRUE(servedInTime);
  EXPECT_EQ(postedThread, mainThread);
}

TEST(MainQueueTests, WorkerPoolHasAtLeastTwoThreads) {
  // Two items that wait for each other can only both finish when they run at the same time.
  auto first = std::make_shared<std::promise<void>>();
  auto second = std::make_shared<std::promise<void>>();
  // With a single thread, the first item would hold it for the whole guard and return false, as
  // the second could not start. Both closures own both promises, so the one that ends first does
  // not destroy a promise the other still uses.
  std::future<bool> firstSaw = asio::post(WorkerPool::shared(), asio::use_future([first, second] {
                                            first->set_value();
                                            return second->get_future().wait_for(kGuard) == std::future_status::ready;
                                          }));
  std::future<bool> secondSaw = asio::post(WorkerPool::shared(), asio::use_future([first, second] {
                                             second->set_value();
                                             return first->get_future().wait_for(kGuard) == std::future_status::ready;
                                           }));
  EXPECT_TRUE(firstSaw.get());
  EXPECT_TRUE(secondSaw.get());
}

}  // namespace
}  // namespace platform
