/*
 * Runs callbacks with different delays against a shared list and checks that they arrive in order
 * of delay, not of scheduling, and that cancelled ones stay out.
 */
#include "StrevioCore/Services/BridgeProcessTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace strevio {
namespace {

TEST(BridgeProcessTimerTests, FiresInTheOrderOfTheDelaysUnlessCancelled) {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> fired;
  const auto record = [&](int value) {
    return [&, value] {
      std::lock_guard guard(lock);
      fired.push_back(value);
      changed.notify_all();
    };
  };
  const auto cancelled = BridgeProcessTimer::schedule(0.05, record(99));
  BridgeProcessTimer::schedule(0.3, record(3));
  BridgeProcessTimer::schedule(0.1, record(2));
  // A delay below zero is accepted and, though scheduled last of the three, is expected to fire
  // first.
  BridgeProcessTimer::schedule(-1, record(1));
  BridgeProcessTimer::cancel(cancelled);
  BridgeProcessTimer::cancel(cancelled);
  BridgeProcessTimer::cancel(nullptr);
  const auto never = BridgeProcessTimer::schedule(1e12, record(100));

  // wait_for gives up the lock while it waits, which lets the callbacks take it to append.
  std::unique_lock guard(lock);
  ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return fired.size() >= 3; }));
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
  BridgeProcessTimer::cancel(never);
}

}  // namespace
}  // namespace strevio
