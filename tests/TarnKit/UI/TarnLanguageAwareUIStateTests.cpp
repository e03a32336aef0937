/*
 * Checks how a UI state object turns language-change notifications into a growing revision number.
 * A change is posted through the default notification center, the raise waits on the main queue,
 * and draining that queue lets the number move, so the tests post, check, drain and check again.
 * The center and the main queue outlive a single test, which is why the fixture drains on both
 * sides.
 */
#include "TarnKit/UI/TarnLanguageAwareUIState.h"

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Notifications/NotificationCenter.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/TarnKit/UI/MainQueueDraining.h"

namespace tarn {
namespace {

using test::drainMainQueue;

class TarnLanguageAwareUIStateTests : public strevio::test::LocalizedTextTest {
 protected:
  void SetUp() override {
    LocalizedTextTest::SetUp();
    drainMainQueue();
  }
  void TearDown() override {
    // Leftover work runs before the base class tears down, so it still finds the fixture it was
    // queued under.
    drainMainQueue();
    LocalizedTextTest::TearDown();
  }
  static std::size_t observers() {
    return platform::NotificationCenter::defaultCenter().observerCount(tarnLanguageDidChange);
  }
};

TEST_F(TarnLanguageAwareUIStateTests, EachLanguageChangeRaisesTheRevisionLaterOnTheMainQueue) {
  TarnLanguageAwareUIState state;
  EXPECT_EQ(state.languageRevision().value(), 0);
  TarnLanguage::setCurrent(TarnLanguage::tr);
  TarnLanguage::setCurrent(TarnLanguage::de);
  EXPECT_EQ(state.languageRevision().value(), 0);  // never inside the posting call
  drainMainQueue();
  EXPECT_EQ(state.languageRevision().value(), 2);
  // Without an explicit choice the current language, last set to de, is used; an explicit one wins
  // over it.
  EXPECT_EQ(TarnLanguageAwareUIState::resolvedLanguage(std::nullopt), TarnLanguage::de);
  EXPECT_EQ(TarnLanguageAwareUIState::resolvedLanguage(TarnLanguage::tr), TarnLanguage::tr);
}

TEST_F(TarnLanguageAwareUIStateTests, TheNotificationsObjectIsNotRead) {
  TarnLanguageAwareUIState state;
  platform::NotificationCenter::defaultCenter().post(tarnLanguageDidChange, std::string("garbage"));
  platform::NotificationCenter::defaultCenter().post(tarnLanguageDidChange);
  drainMainQueue();
  EXPECT_EQ(state.languageRevision().value(), 2);
}

TEST_F(TarnLanguageAwareUIStateTests, APostFromAnotherThreadIsDeliveredOnTheMainQueue) {
  TarnLanguageAwareUIState state;
  std::thread poster([] { platform::NotificationCenter::defaultCenter().post(tarnLanguageDidChange); });
  // Joining first means the post has returned, so the 0 below shows a waiting raise and not a slow
  // thread.
  poster.join();
  EXPECT_EQ(state.languageRevision().value(), 0);
  drainMainQueue();
  EXPECT_EQ(state.languageRevision().value(), 1);
}

TEST_F(TarnLanguageAwareUIStateTests, DestructionUnregistersAndIgnoresChangesOnTheirWay) {
  const std::size_t before = observers();
  auto state = std::make_unique<TarnLanguageAwareUIState>();
  EXPECT_EQ(observers(), before + 1);
  platform::NotificationCenter::defaultCenter().post(tarnLanguageDidChange);
  state.reset();
  EXPECT_EQ(observers(), before);
  drainMainQueue();  // the queued raise finds no state and does nothing
  SUCCEED();
}

TEST_F(TarnLanguageAwareUIStateTests, SubscribersSeeEveryRaise) {
  TarnLanguageAwareUIState state;
  std::vector<int64_t> seen;
  auto subscription =
      const_cast<platform::Published<int64_t>&>(state.languageRevision()).subscribe([&](const int64_t& value) {
        seen.push_back(value);
      });
  TarnLanguage::setCurrent(TarnLanguage::tr);
  drainMainQueue();
  // The leading 0 is the value held at subscription; the single raise adds the 1.
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 1}));
}

}  // namespace
}  // namespace tarn
