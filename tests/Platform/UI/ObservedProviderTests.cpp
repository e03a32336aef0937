/*
 * Exercises providers that report a piece of system state and call observers, together with the
 * observer list and the schedulers that run delayed work. Profile files live in a temporary
 * directory and time is mostly advanced by hand, so each read and each notification can be stepped
 * exactly. Asking a provider for its state and being notified are separate paths: a query gives
 * the current answer, while observers hear of it from a refresh or a setter. The last test uses
 * the main queue and has to serve it itself.
 */
#include <gtest/gtest.h>

#include "Platform/UI/FakeApplicationHiddenProvider.h"
#include "Platform/UI/FakeScreenSleepProvider.h"
#include "Platform/UI/FakeWindowMiniaturizedProvider.h"
#include "Platform/UI/FakeWindowOcclusionProvider.h"
#include "Platform/UI/MainQueueDelayedScheduler.h"
#include "Platform/UI/ManualDelayedScheduler.h"
#include "Platform/UI/PlatformProfileLowPowerProvider.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

namespace platform::ui {
namespace {

TEST(ObservedProviderTests, ThePlatformProfileSaysLowPowerOnlyForLowPower) {
  struct Case {
    const char* contents;
    bool lowPower;
  } cases[] = {{"low-power\n", true},
               {"  low-power  ", true},
               {"balanced\n", false},
               {"performance\n", false},
               {"quiet\n", false},
               {"low-power-x\n", false},
               {"", false}};
  // The whole trimmed text has to match: surrounding spaces and the line end are ignored, but
  // "low-power-x" is refused although it starts the same way.
  for (const Case& c : cases)
    EXPECT_EQ(PlatformProfileLowPowerProvider::isLowPowerProfile(c.contents), c.lowPower) << c.contents;
}

TEST(ObservedProviderTests, RefreshingThePlatformProfileNotifiesOnChangeOnly) {
  strevio::test::TemporaryDirectory folder;
  const std::string path = folder.write("platform_profile", "balanced\n");
  PlatformProfileLowPowerProvider provider(path);
  int calls = 0;
  provider.addObserver([&] { ++calls; });
  EXPECT_FALSE(provider.isLowPowerEnabled());
  // The file still says what it said when the provider was made, so even the first refresh stays
  // silent.
  provider.refresh();
  EXPECT_EQ(calls, 0);
  folder.write("platform_profile", "low-power\n");
  // A query sees the new contents but neither notifies nor uses up the change: the refresh below
  // must still report it, and only once.
  EXPECT_TRUE(provider.isLowPowerEnabled());  // read afresh
  EXPECT_EQ(calls, 0);
  provider.refresh();
  EXPECT_EQ(calls, 1);
  provider.refresh();
  EXPECT_EQ(calls, 1);
  // A file that cannot be found counts as not being in low power instead of failing.
  EXPECT_FALSE(PlatformProfileLowPowerProvider(folder.file("missing")).isLowPowerEnabled());
}

TEST(ObservedProviderTests, AnObservedPlatformProfileIsReadAgainOnTheScheduler) {
  strevio::test::TemporaryDirectory folder;
  const std::string path = folder.write("platform_profile", "balanced\n");
  const auto scheduler = std::make_shared<ManualDelayedScheduler>();
  // The provider is held by pointer so that the test can destroy it while the scheduler still has
  // a read pending.
  auto provider = std::make_unique<PlatformProfileLowPowerProvider>(path, scheduler, 5);
  EXPECT_EQ(scheduler->pendingCount(), 0u);  // nobody observes: nothing is read
  int calls = 0;
  const ObserverToken token = provider->addObserver([&] { ++calls; });
  provider->addObserver([] {});  // one chain of reads for any number of observers
  EXPECT_EQ(scheduler->pendingCount(), 1u);
  scheduler->advance(5);
  EXPECT_EQ(calls, 0);
  folder.write("platform_profile", "low-power\n");
  // The reads come at 5, 10 and 15. The time is now 9, so the change written after the first read
  // is not noticed until one second later.
  scheduler->advance(4);
  EXPECT_EQ(calls, 0);
  scheduler->advance(1);
  EXPECT_EQ(calls, 1);
  folder.write("platform_profile", "balanced\n");
  scheduler->advance(5);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(provider->isLowPowerEnabled());
  // The second, empty observer stays registered, so reading goes on and a read is still pending
  // when the provider is destroyed.
  provider->removeObserver(token);
  // Gone, the provider's pending read does nothing and schedules no more.
  provider.reset();
  scheduler->advance(5);
  EXPECT_EQ(scheduler->pendingCount(), 0u);
}

TEST(ObservedProviderTests, FakesNotifyAndForgetRemovedObservers) {
  FakeApplicationHiddenProvider application;
  int calls = 0;
  const ObserverToken token = application.addObserver([&] { ++calls; });
  application.setHidden(true);
  // An activation notifies as well but leaves the application hidden, so there are two calls for a
  // single change of the flag.
  application.activate();
  EXPECT_TRUE(application.isHidden());
  EXPECT_EQ(calls, 2);
  application.removeObserver(token);
  application.setHidden(false);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(application.observerCount(), 0u);

  FakeScreenSleepProvider screens;
  std::vector<bool> events;
  // These observers are given the new state, so the order of events can be checked and not just
  // their number.
  screens.addObserver([&](bool asleep) { events.push_back(asleep); });
  screens.sleep();
  screens.wake();
  EXPECT_EQ(events, (std::vector<bool>{true, false}));

  FakeWindowOcclusionProvider occlusion;
  occlusion.setOccluded(3, true);
  occlusion.setVisible(4, false);
  // Occlusion and visibility are kept apart, and per window: window 3 is covered yet counts as
  // visible, while window 4 is not visible. A window that was never set has the default state.
  EXPECT_FALSE(occlusion.isOcclusionVisible(3));
  EXPECT_TRUE(occlusion.isVisible(3));
  EXPECT_FALSE(occlusion.isVisible(4));
  FakeWindowMiniaturizedProvider miniaturized;
  miniaturized.setMiniaturized(3, true);
  EXPECT_TRUE(miniaturized.isMiniaturized(3));
  EXPECT_FALSE(miniaturized.isMiniaturized(4));
}

TEST(ObservedProviderTests, AnObserverMayRemoveAnotherWhileBeingNotified) {
  ObserverList<> list;
  int second = 0;
  // Declared before the first observer because that one captures it by reference; its value is
  // filled in before the list is notified.
  ObserverToken other = 0;
  list.add([&] { list.remove(other); });
  other = list.add([&] { ++second; });
  list.notify();
  // The first observer runs first and removes the second, which must then be skipped although it
  // was registered when the notification began.
  EXPECT_EQ(second, 0);
  EXPECT_EQ(list.size(), 1u);
}

TEST(ObservedProviderTests, TheManualSchedulerRunsDueWorkInTimeOrder) {
  ManualDelayedScheduler scheduler;
  std::vector<int> order;
  // The later work is scheduled first, so the result shows order by due time and not by insertion.
  // Advancing by 0.1 reaches only the work due at 0.05; a further 0.2 makes 0.3 and reaches the
  // one due at 0.25.
  scheduler.schedule(0.25, [&] { order.push_back(2); });
  scheduler.schedule(0.05, [&] { order.push_back(1); });
  scheduler.advance(0.1);
  EXPECT_EQ(order, (std::vector<int>{1}));
  scheduler.advance(0.2);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(ObservedProviderTests, TheMainQueueSchedulerRunsWorkOnTheMainQueueInDelayOrder) {
  MainQueueDelayedScheduler scheduler;
  std::vector<int> order;
  scheduler.schedule(0.02, [&] { order.push_back(2); });
  // Even work without a delay is queued and not run inside the call.
  scheduler.schedule(0, [&] { order.push_back(1); });
  EXPECT_TRUE(order.empty());  // nothing runs until the queue is served
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace platform::ui
