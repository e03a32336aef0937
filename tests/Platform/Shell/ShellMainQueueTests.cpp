/*
 * Checks the task queue against a clock that is moved by hand, so due times are exact and nothing
 * sleeps. Tasks are stored with a due time and run only when the queue is asked to run what is
 * due, which returns how many ran.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/MainQueue.h"
#include "Platform/Shell/ShellClock.h"

namespace platform::shell {
namespace {

TEST(ShellMainQueueTests, TasksRunByDueTimeThenInTheOrderTheyCame) {
  auto clock = std::make_shared<ManualShellClock>();
  MainQueue queue(clock);
  std::vector<std::string> ran;
  queue.asyncAfter(2, [&] { ran.push_back("late"); });
  queue.async([&] { ran.push_back("first"); });
  queue.asyncAfter(1, [&] { ran.push_back("soon a"); });
  queue.asyncAfter(1, [&] { ran.push_back("soon b"); });
  queue.async([&] { ran.push_back("second"); });
  // Only the two undelayed tasks are due at time 0. The two at 1 run after the clock reaches 1.5,
  // and the one at 2 when it reaches 2.0, although it was added first.
  EXPECT_EQ(queue.runDue(), 2u);
  EXPECT_EQ(queue.nextDueTime(), 1.0);
  clock->advance(1.5);
  EXPECT_EQ(queue.runDue(), 2u);
  clock->advance(0.5);
  EXPECT_EQ(queue.runDue(), 1u);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "soon a", "soon b", "late"}));
  EXPECT_EQ(queue.pendingCount(), 0u);
  EXPECT_EQ(queue.nextDueTime(), std::nullopt);
}

TEST(ShellMainQueueTests, TasksAddedWhileRunningRunInTheSamePassOnlyWhenDue) {
  auto clock = std::make_shared<ManualShellClock>();
  MainQueue queue(clock);
  std::vector<std::string> ran;
  queue.async([&] {
    ran.push_back("outer");
    queue.async([&] { ran.push_back("inner now"); });
    queue.asyncAfter(5, [&] { ran.push_back("inner later"); });
  });
  // The outer task and the undelayed one it adds both count in this pass. The other is due at 5
  // and waits.
  EXPECT_EQ(queue.runDue(), 2u);
  EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner now"}));
  clock->advance(5);
  EXPECT_EQ(queue.runDue(), 1u);
}

TEST(ShellMainQueueTests, NegativeOrNonFiniteDelaysCountAsNoneAndEmptyTasksAreDropped) {
  auto clock = std::make_shared<ManualShellClock>();
  // A start other than 0 shows that a refused delay means due now, at 10, rather than at time
  // zero.
  clock->setNow(10);
  MainQueue queue(clock);
  int ran = 0;
  queue.asyncAfter(-3, [&] { ++ran; });
  queue.asyncAfter(std::numeric_limits<double>::quiet_NaN(), [&] { ++ran; });
  queue.asyncAfter(std::numeric_limits<double>::infinity(), [&] { ++ran; });
  queue.async({});
  // Four tasks were added, but the empty one is never queued.
  EXPECT_EQ(queue.pendingCount(), 3u);
  EXPECT_EQ(queue.runDue(), 3u);
  EXPECT_EQ(ran, 3);
}

TEST(ShellMainQueueTests, TheSteadyClockNeverRunsBackwards) {
  SteadyShellClock clock;
  const double first = clock.now();
  EXPECT_GE(clock.now(), first);
  // A null clock is accepted, and undelayed tasks still run.
  MainQueue queue(nullptr);
  bool ran = false;
  queue.async([&] { ran = true; });
  EXPECT_EQ(queue.runDue(), 1u);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace platform::shell
