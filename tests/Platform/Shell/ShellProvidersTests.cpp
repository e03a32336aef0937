#include <gtest/gtest.h>

#include <vector>

#include "Platform/Shell/CursorStack.h"
#include "Platform/Shell/HapticFeedbackPerformer.h"
#include "Platform/Shell/Pointer.h"
#include "Platform/Shell/RecordingHapticFeedbackPerformer.h"
#include "Platform/Shell/ScreenList.h"
#include "Platform/Shell/SilentHapticFeedbackPerformer.h"

namespace platform::shell {
namespace {

TEST(ShellProvidersTests, TheCursorStackShowsTheTopAndCountsUnbalancedPops) {
  CursorStack stack;
  EXPECT_EQ(stack.current(), Cursor::arrow);
  stack.push(Cursor::openHand);
  stack.push(Cursor::closedHand);
  EXPECT_EQ(stack.current(), Cursor::closedHand);
  EXPECT_FALSE(stack.isBalanced());
  stack.pop();
  EXPECT_EQ(stack.current(), Cursor::openHand);
  stack.pop();
  EXPECT_TRUE(stack.isBalanced());
  stack.pop();
  EXPECT_EQ(stack.current(), Cursor::arrow);
  EXPECT_FALSE(stack.isBalanced());
  EXPECT_EQ(stack.pushCount(), 2);
  EXPECT_EQ(stack.popCount(), 3);
  EXPECT_EQ(stack.unbalancedPopCount(), 1);
}

TEST(ShellProvidersTests, TheRecorderKeepsTapsInOrderAndTheApplicationsPerformerIsSilent) {
  RecordingHapticFeedbackPerformer recorder;
  recorder.perform(HapticFeedbackPattern::alignment, HapticPerformanceTime::now);
  recorder.perform(HapticFeedbackPattern::levelChange, HapticPerformanceTime::drawCompleted);
  EXPECT_EQ(recorder.records(), (std::vector<HapticFeedbackRecord>{
                                    {HapticFeedbackPattern::alignment, HapticPerformanceTime::now},
                                    {HapticFeedbackPattern::levelChange, HapticPerformanceTime::drawCompleted}}));
  const auto shared = HapticFeedbackPerformer::shared();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared, HapticFeedbackPerformer::shared());
  EXPECT_NE(dynamic_cast<SilentHapticFeedbackPerformer*>(shared.get()), nullptr);
  shared->perform(HapticFeedbackPattern::generic, HapticPerformanceTime::defaultTime);
}

TEST(ShellProvidersTests, AScreenListAnswersItsMainScreenOnlyForAnIndexInsideIt) {
  const Screen left{{0, 0, 1440, 900}, {0, 0, 1440, 875}}, right{{1440, 0, 1920, 1080}, {1440, 40, 1920, 1015}};
  ScreenList list({left, right}, 1);
  EXPECT_EQ(list.screens(), (std::vector<Screen>{left, right}));
  EXPECT_EQ(list.mainScreen(), right);
  list.setScreens({left}, 1);
  EXPECT_EQ(list.mainScreen(), std::nullopt);
  list.setScreens({left}, std::nullopt);
  EXPECT_EQ(list.mainScreen(), std::nullopt);
  EXPECT_EQ(ScreenProvider::shared().get(), ScreenList::application().get());
}

TEST(ShellProvidersTests, ThePointerTestOfScreensCountsTheTopEdgeAndTheContainmentTestTheBottom) {
  const Rect r{0, 0, 100, 50};
  struct Case {
    Point p;
    bool pointerIn, contains;
  };
  for (const Case& c : std::vector<Case>{{{0, 25}, true, true},
                                         {{100, 25}, false, false},
                                         {{50, 0}, false, true},
                                         {{50, 50}, true, false},
                                         {{50, 25}, true, true},
                                         {{-1, 25}, false, false}}) {
    EXPECT_EQ(isPointerInRect(c.p, r), c.pointerIn) << c.p.x << "," << c.p.y;
    EXPECT_EQ(rectContainsPoint(r, c.p), c.contains) << c.p.x << "," << c.p.y;
  }
}

TEST(ShellProvidersTests, ThePointerIsWhereItWasLastMoved) {
  const Point before = Pointer::location();
  Pointer::moveTo({12, 34});
  EXPECT_EQ(Pointer::location(), (Point{12, 34}));
  Pointer::moveTo(before);
}

}  // namespace
}  // namespace platform::shell
