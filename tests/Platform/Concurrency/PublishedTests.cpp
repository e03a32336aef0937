/*
 * Checks a value holder that calls its subscribers synchronously from set, so the recorded calls
 * can be read as soon as set returns. A new subscriber is called at once with the current value,
 * and later values reach it until its subscription object is cancelled or destroyed. The returned
 * object must therefore be kept for as long as delivery is wanted.
 */
#include "Platform/Concurrency/Published.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

TEST(PublishedTests, SubscribersGetTheNewValueBeforeTheFieldHoldsIt) {
  Published<std::string> state("idle");
  std::vector<std::pair<std::string, std::string>> seen;  // (delivered, field at that moment)
  auto subscription = state.subscribe([&](const std::string& value) { seen.emplace_back(value, state.value()); });
  state.set("preparing");
  state.set("preparing");
  EXPECT_EQ(state.value(), "preparing");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"idle", "idle"},  // the current value, at subscription
      {"preparing", "idle"},
      {"preparing", "preparing"},  // an equal value is delivered too
  };
  EXPECT_EQ(seen, expected);
}

TEST(PublishedTests, ACancelledOrDestroyedSubscriptionGetsNoMoreValues) {
  Published<int> value(0);
  std::vector<int> first;
  std::vector<int> second;
  auto a = value.subscribe([&](int v) { first.push_back(v); });
  {
    auto b = value.subscribe([&](int v) { second.push_back(v); });
    // Reaches both subscribers. b then ends with its scope and a is cancelled, so the 2 set
    // afterwards reaches neither.
    value.set(1);
  }
  a.cancel();
  value.set(2);
  EXPECT_EQ(first, (std::vector<int>{0, 1}));
  EXPECT_EQ(second, (std::vector<int>{0, 1}));
  EXPECT_EQ(value.subscriberCount(), 0u);
}

TEST(PublishedTests, ASubscriberMayCancelAnotherOrSubscribeDuringADelivery) {
  Published<int> value(0);
  std::vector<std::string> calls;
  // Declared ahead of the first subscribe because its callback refers to both; they are still
  // empty when that callback gets its initial 0, which leaves them alone.
  Published<int>::Subscription later;
  Published<int>::Subscription added;
  auto canceller = value.subscribe([&](int v) {
    calls.push_back("canceller " + std::to_string(v));
    if (v == 1) {
      later.cancel();
      added = value.subscribe([&](int w) { calls.push_back("added " + std::to_string(w)); });
    }
  });
  later = value.subscribe([&](int v) { calls.push_back("later " + std::to_string(v)); });
  value.set(1);
  value.set(2);
  // While 1 is being delivered the field still holds 0, so the new subscriber hears 0 at once,
  // takes no part in the running delivery and next hears 2. The cancelled subscriber loses its
  // turn in that same delivery, so there is no "later 1".
  const std::vector<std::string> expected = {"canceller 0", "later 0",     "canceller 1",
                                             "added 0",     "canceller 2", "added 2"};
  EXPECT_EQ(calls, expected);
}

TEST(PublishedTests, ASubscriptionMayOutliveTheValue) {
  std::optional<Published<int>> value(std::in_place, 3);
  std::vector<int> seen;
  auto subscription = value->subscribe([&](int v) { seen.push_back(v); });
  value.reset();
  subscription.cancel();
  EXPECT_EQ(seen, std::vector<int>{3});
}

TEST(PublishedTests, MovingASubscriptionKeepsItActive) {
  Published<int> value(0);
  std::vector<int> seen;
  Published<int>::Subscription kept;
  {
    auto moved = value.subscribe([&](int v) { seen.push_back(v); });
    // moved is destroyed at the closing brace, which must not end the delivery now owned by kept.
    kept = std::move(moved);
  }
  value.set(4);
  EXPECT_EQ(seen, (std::vector<int>{0, 4}));
}

}  // namespace
}  // namespace platform
