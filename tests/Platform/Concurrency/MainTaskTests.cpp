/*
 * Checks the life of a coroutine started as a main-queue task: its delayed start, cancellation at
 * different moments, a kept error and an empty handle. A spawned coroutine makes progress while
 * the test thread serves the main queue through serveMainQueueUntil, so a test decides how far the
 * task gets before its next call. Steps are recorded and read on that same thread and need no
 * lock. The tasks hold plain pointers to the test's locals, so a test has to serve the queue until
 * its task has finished.
 */
#include "Platform/Concurrency/MainTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"
#include "tests/Support/MainQueueServing.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using strevio::test::serveMainQueueUntil;

asio::awaitable<void> record(std::vector<std::string>* steps) {
  steps->push_back("ran");
  co_return;
}

// Waits on a long timer, then records whether it saw the cancellation without suspending.
asio::awaitable<void> waitLong(std::vector<std::string>* steps) {
  // One hour is far beyond the 10 s limits in the tests, so the wait is expected to end by
  // cancellation and not by the timer firing.
  asio::steady_timer timer(co_await asio::this_coro::executor, 1h);
  try {
    co_await timer.async_wait(asio::use_awaitable);
    steps->push_back("timer fired");
  } catch (const asio::system_error& error) {
    steps->push_back(error.code() == asio::error::operation_aborted ? "timer aborted" : "timer failed");
  }
  // The coroutine's cancellation state still reports the request after the aborted wait has been
  // caught, so code past a catch block can ask whether to stop.
  const bool cancelled = MainTask::isCancelled(co_await asio::this_coro::cancellation_state);
  steps->push_back(cancelled ? "saw cancel" : "not cancelled");
}

asio::awaitable<void> workerThenStep(std::vector<std::string>* steps, std::thread::id* resumedOn) {
  auto work = [] {
    // Leaves the test time to cancel while the worker is busy: it serves the queue for 5 ms, and
    // this takes at least 20 ms.
    std::this_thread::sleep_for(20ms);
    return 5;
  };
  const int value = co_await runOnWorker(std::move(work));
  *resumedOn = std::this_thread::get_id();
  steps->push_back("after worker " + std::to_string(value));
  // The cancel does not make the await above throw; the result still arrives, so the coroutine has
  // to ask for itself whether to go on.
  const bool cancelled = MainTask::isCancelled(co_await asio::this_coro::cancellation_state);
  if (cancelled) {
    steps->push_back("saw cancel");
    co_return;
  }
  steps->push_back("went on");
}

// The co_return is not reached, but its presence makes this a coroutine. Without it the throw
// would leave the plain call, before spawn had been given a task.
asio::awaitable<void> failing() {
  throw std::runtime_error("broken");
  co_return;
}

TEST(MainTaskTests, StartsOnTheMainQueueLaterAndFinishes) {
  std::vector<std::string> steps;
  MainTask task = MainTask::spawn(record(&steps));
  EXPECT_TRUE(steps.empty()) << "the first step waits for the queue";
  EXPECT_FALSE(task.isFinished());
  ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished(); }, 10s));
  EXPECT_EQ(steps, std::vector<std::string>{"ran"});
  EXPECT_FALSE(task.isCancelled());
  EXPECT_EQ(task.error(), nullptr);
}

TEST(MainTaskTests, CancelEndsAPendingTimerAndTheTaskSeesIt) {
  std::vector<std::string> steps;
  MainTask task = MainTask::spawn(waitLong(&steps));
  // Let the task reach its timer.
  serveMainQueueUntil([] { return false; }, 20ms);
  ASSERT_TRUE(steps.empty());
  task.cancel();
  EXPECT_TRUE(task.isCancelled());
  // The cancelled flag is set at once, but the coroutine still has to be resumed to handle the
  // aborted wait, so the queue must be served before the task counts as finished.
  ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished(); }, 10s));
  EXPECT_EQ(steps, (std::vector<std::string>{"timer aborted", "saw cancel"}));
  EXPECT_EQ(task.error(), nullptr) << "cancellation is no error";
}

TEST(MainTaskTests, CancelledBeforeItStartsTheTaskDoesNotRun) {
  std::vector<std::string> steps;
  MainTask task = MainTask::spawn(waitLong(&steps));
  task.cancel();
  ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished(); }, 10s));
  // waitLong records a step whether its timer fires or fails, so an empty vector shows that the
  // body did not get that far.
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(task.error(), nullptr);
}

TEST(MainTaskTests, WorkOnAWorkerFinishesAndTheTaskChecksOnTheMainThread) {
  std::vector<std::string> steps;
  std::thread::id resumedOn;
  MainTask task = MainTask::spawn(workerThenStep(&steps, &resumedOn));
  serveMainQueueUntil([] { return false; }, 5ms);
  task.cancel();
  ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished(); }, 10s));
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), "saw cancel");
}

TEST(MainTaskTests, AnEscapingErrorIsKeptAndTheQueueGoesOn) {
  MainTask task = MainTask::spawn(failing());
  std::vector<std::string> steps;
  MainTask after = MainTask::spawn(record(&steps));
  ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished() && after.isFinished(); }, 10s));
  ASSERT_NE(task.error(), nullptr);
  // The exception is stored in the handle and not thrown out of the serving loop, so the owner has
  // to look at error() to learn of it.
  EXPECT_THROW(std::rethrow_exception(task.error()), std::runtime_error);
  EXPECT_EQ(steps, std::vector<std::string>{"ran"});
}

TEST(MainTaskTests, AnEmptyHandleIsFinishedAndCancelDoesNothing) {
  MainTask task;
  EXPECT_FALSE(task.isValid());
  EXPECT_TRUE(task.isFinished());
  task.cancel();
  EXPECT_FALSE(task.isCancelled());
}

TEST(MainTaskTests, CancelAfterTheEndChangesNothing) {
  std::vector<std::string> steps;
  MainTask task = MainTask::spawn(record(&steps));
  ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished(); }, 10s));
  task.cancel();
  // The flag tells that cancel was called on a task, not that the task was cut short. An empty
  // handle differs: there it stays false.
  EXPECT_TRUE(task.isCancelled());
  EXPECT_EQ(task.error(), nullptr);
}

}  // namespace
}  // namespace platform
