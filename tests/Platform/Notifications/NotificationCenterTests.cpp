/*
 * Checks a centre that works within one process and calls its observers from inside post(), which
 * is why results are examined straight after the call without any waiting. The object travels as a
 * std::any and is read back by type. The later cases change the set of observers while a delivery
 * is running or while other threads post, where a careless implementation would deadlock or use a
 * removed callback.
 */
#include "Platform/Notifications/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(NotificationCenterTests, DeliversToObserversOfTheNameInRegistrationOrder) {
  NotificationCenter center;
  std::vector<std::string> calls;
  center.addObserver("a", [&](const Notification& n) { calls.push_back("first:" + n.name); });
  center.addObserver("b", [&](const Notification&) { calls.push_back("other"); });
  center.addObserver("a", [&](const Notification& n) { calls.push_back("second:" + n.name); });

  center.post("a");
  EXPECT_EQ(calls, (std::vector<std::string>{"first:a", "second:a"}));
  center.post("unobserved");
  EXPECT_EQ(calls.size(), 2u);
}

TEST(NotificationCenterTests, CarriesTheObject) {
  NotificationCenter center;
  std::vector<std::string> texts;
  std::vector<int> numbers;
  bool sawEmpty = false;
  center.addObserver("n", [&](const Notification& n) {
    // Asking for a type the object does not hold gives a null pointer, so one observer can sort
    // mixed objects. A post without an object is recognised by the empty std::any.
    if (const auto* text = n.objectAs<std::string>()) texts.push_back(*text);
    if (const auto* number = n.objectAs<int>()) numbers.push_back(*number);
    if (!n.object.has_value()) sawEmpty = true;
  });
  center.post("n", "literal");  // kept as std::string, not as a pointer
  center.post("n", std::string("owned"));
  center.post("n", std::any(42));
  center.post("n");
  EXPECT_EQ(texts, (std::vector<std::string>{"literal", "owned"}));
  EXPECT_EQ(numbers, (std::vector<int>{42}));
  EXPECT_TRUE(sawEmpty);
}

TEST(NotificationCenterTests, RemovedObserversAreNotCalled) {
  NotificationCenter center;
  int calls = 0;
  auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
  EXPECT_TRUE(token);
  center.post("n");
  center.removeObserver(token);
  center.removeObserver(token);  // twice is harmless
  // An empty token belongs to no observer, so callers may remove one without checking it first.
  center.removeObserver({});     // so is the empty token
  center.post("n");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(center.observerCount("n"), 0u);
}

TEST(NotificationCenterTests, AnObserverMayRemoveItselfAndLaterObserversDuringDelivery) {
  NotificationCenter center;
  std::vector<std::string> calls;
  NotificationCenter::ObserverToken self;
  NotificationCenter::ObserverToken later;
  // Captures the tokens by reference because neither has its value yet when the callback is
  // created. They are filled in before the first post.
  self = center.addObserver("n", [&](const Notification&) {
    calls.push_back("self");
    center.removeObserver(self);
    center.removeObserver(later);
  });
  later = center.addObserver("n", [&](const Notification&) { calls.push_back("later"); });
  center.post("n");
  center.post("n");
  // "later" is already registered when the first post starts, so a removal has to take effect
  // within the running delivery and not just from the next one.
  EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
}

TEST(NotificationCenterTests, CallbacksMayAddObserversAndPost) {
  NotificationCenter center;
  std::vector<std::string> calls;
  center.addObserver("outer", [&](const Notification&) {
    calls.push_back("outer");
    // Registers and posts from within a callback, which would deadlock if the centre held a plain
    // lock while calling observers.
    center.addObserver("inner", [&](const Notification&) { calls.push_back("inner"); });
    center.post("inner");
  });
  center.post("outer");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST(NotificationCenterTests, ConcurrentPostingAndRegistrationDeliverEveryPost) {
  NotificationCenter center;
  // Atomic because the callback runs on whichever thread posts, and eight of them do so at once.
  std::atomic<int> delivered{0};
  center.addObserver("count", [&](const Notification&) { delivered.fetch_add(1); });
  constexpr int threads = 8;
  constexpr int posts = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < posts; ++i) {
        // Adding and removing an observer in each round keeps the registry changing under the
        // other threads' deliveries.
        auto token = center.addObserver("noise", [](const Notification&) {});
        center.post("count");
        center.post("noise");
        center.removeObserver(token);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  // 8 threads with 500 posts each must give exactly 4,000 calls, with none lost or doubled by the
  // changes around them.
  EXPECT_EQ(delivered.load(), threads * posts);
  EXPECT_EQ(center.observerCount("noise"), 0u);
}

TEST(NotificationCenterTests, DefaultCenterIsOneInstance) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace platform
