/*
 * Checks the handle through which one part of a program stops a child process that another part
 * started. Cancelling and attaching may come in either order: a running child gets SIGTERM both
 * ways, and the cancelled flag stays set. The handle does not keep the child alive.
 */
#include "TarnKit/System/TarnProcessCancellation.h"

#include <signal.h>

#include <memory>

#include <gtest/gtest.h>

#include "Platform/Process/ChildProcess.h"

namespace tarn {
namespace {

// Sleeps for 30 seconds, long enough that an early end can only come from the signal.
std::shared_ptr<platform::ChildProcess> sleeper() {
  auto process = std::make_shared<platform::ChildProcess>("/bin/sleep", std::vector<std::string>{"30"});
  process->launch();
  return process;
}

TEST(TarnProcessCancellationTests, CancelTerminatesTheAttachedChild) {
  TarnProcessCancellation cancellation;
  EXPECT_FALSE(cancellation.isCancelled());
  const auto process = sleeper();
  cancellation.attach(process);
  EXPECT_TRUE(process->isRunning());
  cancellation.cancel();
  EXPECT_TRUE(cancellation.isCancelled());
  // For a child ended by a signal the wait returns the signal's number; a sleep that finished by
  // itself would give 0.
  EXPECT_EQ(process->waitUntilExit(), SIGTERM);
  cancellation.cancel();  // the child has gone: nothing more happens
  EXPECT_TRUE(cancellation.isCancelled());
}

TEST(TarnProcessCancellationTests, AttachingToACancelledHandleTerminatesARunningChild) {
  TarnProcessCancellation cancellation;
  cancellation.cancel();
  const auto process = sleeper();
  cancellation.attach(process);
  EXPECT_EQ(process->waitUntilExit(), SIGTERM);

  // A child that has not started yet is left alone; the runner checks the flag again after the launch.
  auto notStarted = std::make_shared<platform::ChildProcess>("/bin/true", std::vector<std::string>{});
  cancellation.attach(notStarted);
  notStarted->launch();
  EXPECT_EQ(notStarted->waitUntilExit(), 0);
}

TEST(TarnProcessCancellationTests, TheChildIsHeldWeakly) {
  TarnProcessCancellation cancellation;
  std::weak_ptr<platform::ChildProcess> watched;
  {
    auto process = std::make_shared<platform::ChildProcess>("/bin/true", std::vector<std::string>{});
    process->launch();
    process->waitUntilExit();
    cancellation.attach(process);
    watched = process;
  }
  // The block held the only strong reference, so the child is gone although it was attached.
  // Cancelling must then cope with an expired pointer.
  EXPECT_TRUE(watched.expired());
  cancellation.cancel();
  EXPECT_TRUE(cancellation.isCancelled());
}

}  // namespace
}  // namespace tarn
