/*
 * Checks that a serial queue runs its closures one at a time and in submission order, on a thread
 * that is neither the caller's nor borrowed from the shared worker pool. Tests push work with
 * async and then use sync as a barrier, so plain locals written by queued closures can be read
 * afterwards without a lock. Promises and futures force the interleavings that matter, such as
 * releasing the queue while work is still held back.
 */
#include "Platform/Concurrency/DedicatedSerialQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Bounded waits only guard against a hang turning into a stuck test run.
constexpr auto kGuard = 30s;

TEST(DedicatedSerialQueueTests, RunsWorkInOrderOnItsOwnThread) {
  DedicatedSerialQueue queue("com.example.tests.serial");
  EXPECT_EQ(queue.label(), "com.example.tests.serial");
  EXPECT_FALSE(queue.isCurrent());
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 100; ++i) {
    queue.async([&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  }
  bool current = false;
  // Queued behind the hundred closures, so its return means they have all run; without this
  // barrier the reads of order and threads below would race with the queue's thread.
  queue.sync([&] { current = queue.isCurrent(); });
  EXPECT_TRUE(current);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_TRUE(std::all_of(threads.begin(), threads.end(), [&](auto id) { return id == threads.front(); }));
}

TEST(DedicatedSerialQueueTests, SyncRethrowsAndRunsNestedWorkAtOnce) {
  DedicatedSerialQueue queue("com.example.tests.serial");
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("refused"); }), std::runtime_error);
  int steps = 0;
  queue.sync([&] {
    ++steps;
    // If the inner sync queued its closure and waited, it would wait for the outer one, which
    // cannot end first. Running it in place takes steps from 1 to 2 before the last increment.
    queue.sync([&] { ++steps; });
    ++steps;
  });
  EXPECT_EQ(steps, 3);
}

// Every pool thread blocked in sync at once, and more callers waiting for a pool thread: the queue
// borrows none of them, so all of them finish.
TEST(DedicatedSerialQueueTests, SyncCallersFromEveryPoolThreadAllFinish) {
  DedicatedSerialQueue queue("com.example.tests.serial");
  // With 8 hardware threads this gives 2 * 8 + 2 = 18 callers. hardware_concurrency may return 0,
  // and the floor of 2 then gives 6.
  const int callers = 2 * static_cast<int>(std::max(2u, std::thread::hardware_concurrency())) + 2;
  std::mutex lock;
  std::condition_variable finished;
  int done = 0;
  int counted = 0;
  for (int i = 0; i < callers; ++i) {
    asio::post(WorkerPool::shared(), [&] {
      queue.sync([&] {
        // Needs no lock, because the queue runs these closures one after another; done is changed
        // on pool threads and does need the mutex.
        ++counted;
        std::this_thread::sleep_for(1ms);
      });
      std::lock_guard guard(lock);
      ++done;
      finished.notify_all();
    });
  }
  std::unique_lock guard(lock);
  ASSERT_TRUE(finished.wait_for(guard, kGuard, [&] { return done == callers; })) << done << " of " << callers;
  EXPECT_EQ(counted, callers);
}

TEST(DedicatedSerialQueueTests, WorkQueuedAtReleaseStillRuns) {
  std::promise<void> opened;
  std::shared_future<void> gate = opened.get_future().share();
  std::promise<void> ran;
  auto queue = std::make_unique<DedicatedSerialQueue>("com.example.tests.serial");
  // Holds the queue at the gate, so the second closure is still waiting when the queue object is
  // released. The gate opens after the reset, so a destructor that waited for pending work would
  // hang the test.
  queue->async([gate] { gate.wait(); });
  queue->async([&] { ran.set_value(); });
  queue.reset();
  opened.set_value();
  EXPECT_EQ(ran.get_future().wait_for(kGuard), std::future_status::ready);
}

TEST(DedicatedSerialQueueTests, ReleasedFromItsOwnWork) {
  auto queue = std::make_unique<DedicatedSerialQueue>("com.example.tests.serial");
  std::promise<void> submitted;
  std::promise<void> released;
  queue->async([&] {
    // Waits until the outer async call has returned, since resetting the pointer while that call
    // still uses the queue would be a race. The destructor then runs inside the queue's own work,
    // where a thread cannot join itself.
    submitted.get_future().wait();
    queue.reset();
    released.set_value();
  });
  submitted.set_value();
  EXPECT_EQ(released.get_future().wait_for(kGuard), std::future_status::ready);
  EXPECT_EQ(queue, nullptr);
}

TEST(DedicatedSerialQueueTests, SeparateQueuesRunAtTheSameTime) {
  DedicatedSerialQueue first("first");
  DedicatedSerialQueue second("second");
  auto firstStarted = std::make_shared<std::promise<void>>();
  auto secondStarted = std::make_shared<std::promise<void>>();
  std::atomic<bool> firstSaw = false;
  std::atomic<bool> secondSaw = false;
  // Each closure announces itself and then waits for the other. If both queues shared one thread,
  // the first closure would wait out the guard and record false.
  first.async([=, &firstSaw] {
    firstStarted->set_value();
    firstSaw = secondStarted->get_future().wait_for(kGuard) == std::future_status::ready;
  });
  second.async([=, &secondSaw] {
    secondStarted->set_value();
    secondSaw = firstStarted->get_future().wait_for(kGuard) == std::future_status::ready;
  });
  first.sync([] {});
  second.sync([] {});
  EXPECT_TRUE(firstSaw);
  EXPECT_TRUE(secondSaw);
}

}  // namespace
}  // namespace platform
