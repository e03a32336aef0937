/*
 * Checks which value a KeyframeAnimation gives at a given time, and how LayerEvaluator lays such
 * values over a layer's own. The earlier tests call valueAt directly without setting a begin time,
 * so time zero is the start of the animation. The last two add animations to a Layer and read the
 * presented result, where a missing, finished or mismatched value falls back to the model.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Platform/UI/KeyframeAnimation.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/LayerClock.h"
#include "Platform/UI/LayerEvaluator.h"
#include "Platform/UI/LayerTransaction.h"

namespace platform::ui {
namespace {

// An empty optional or a value of another kind throws here, so the test fails instead of comparing
// a default number.
double number(const std::optional<LayerValue>& value) { return std::get<double>(value.value()); }
// The ASSERT leaves only this helper; the calling test goes on to its next check.
void expectPoint(const std::optional<LayerValue>& value, Point expected) {
  ASSERT_TRUE(value.has_value());
  const Point p = std::get<Point>(*value);
  EXPECT_NEAR(p.x, expected.x, 1e-9);
  EXPECT_NEAR(p.y, expected.y, 1e-9);
}

KeyframeAnimation values(std::vector<LayerValue> list, double duration = 4) {
  KeyframeAnimation animation("opacity");
  animation.values = std::move(list);
  animation.duration = duration;
  return animation;
}

TEST(KeyframeAnimationTests, LinearValuesAreEvenlySpacedInTime) {
  // Five values make four segments, and the default duration of 4 gives each one second. At 2.5
  // the animation is half way from 0 to 0.5, hence 0.25.
  const KeyframeAnimation animation = values({0.0, 1.0, 0.0, 0.5, 0.0});
  struct Case {
    double t, expected;
  } cases[] = {{0, 0}, {0.5, 0.5}, {1, 1}, {2, 0}, {2.5, 0.25}, {3, 0.5}, {3.5, 0.25}};
  for (const Case& c : cases) EXPECT_NEAR(number(animation.valueAt(c.t)), c.expected, 1e-12) << c.t;
}

TEST(KeyframeAnimationTests, KeyTimesPlaceTheKeyframes) {
  KeyframeAnimation animation = values({0.0, 1.0, 2.0}, 1);
  // Key times are fractions of the duration, one for each value. Time 0.4 is half way through the
  // first segment and gives 0.5; 0.9 is half way between 0.8 and 1 and gives 1.5.
  animation.keyTimes = {0, 0.8, 1};
  EXPECT_NEAR(number(animation.valueAt(0.4)), 0.5, 1e-12);
  EXPECT_NEAR(number(animation.valueAt(0.9)), 1.5, 1e-12);
}

TEST(KeyframeAnimationTests, PacedMovesAtConstantSpeedAlongAClosedPath) {
  // A 30 x 10 rectangle: 80 points round; the long sides take 3/8 of the cycle each.
  GraphicsPath path;
  path.moveTo({0, 0});
  path.lineTo({30, 0});
  path.lineTo({30, 10});
  path.lineTo({0, 10});
  path.closePath();
  KeyframeAnimation animation("position");
  animation.path = path;
  animation.duration = 8;
  animation.calculationMode = KeyframeAnimation::CalculationMode::paced;
  animation.repeatCount = std::numeric_limits<double>::infinity();
  ASSERT_EQ(animation.keyframes().size(), 5u);  // the close returns to the start
  // 80 points in 8 seconds is 10 points a second. At 3.5 the point has gone 35: the long side of
  // 30, then 5 down the short one. At 6 it has gone 60: 30, 10, then 20 back from x = 30 to x =
  // 10.
  expectPoint(animation.valueAt(1), {10, 0});
  expectPoint(animation.valueAt(3), {30, 0});
  expectPoint(animation.valueAt(3.5), {30, 5});
  expectPoint(animation.valueAt(6), {10, 10});
  expectPoint(animation.valueAt(8), {0, 0});  // the loop joins

  // Linear gives each segment the same time instead.
  animation.calculationMode = KeyframeAnimation::CalculationMode::linear;
  // Four segments now take 2 seconds each whatever their length, so 3 falls in the middle of the
  // short side and 4 at its end.
  expectPoint(animation.valueAt(3), {30, 5});
  expectPoint(animation.valueAt(4), {30, 10});
}

TEST(KeyframeAnimationTests, TheTimingFunctionShapesTheWholeCycle) {
  KeyframeAnimation animation = values({0.0, 1.0, 0.0}, 2);
  animation.timingFunction = KeyframeAnimation::TimingFunction::easeInEaseOut;
  // Symmetric: the middle of the cycle is the middle keyframe, not the middle of each segment's ease.
  EXPECT_NEAR(number(animation.valueAt(1)), 1, 1e-9);
  // Without easing, 0.25 seconds of the 2 second cycle would give exactly 0.25, because the first
  // segment rises to 1 in one second.
  const double early = number(animation.valueAt(0.25));
  EXPECT_LT(early, 0.25);  // slow start of the cycle
  // 0.25 seconds is 0.125 of the cycle. The eased fraction is then placed among the keyframes,
  // where the first segment covers half the cycle, so the value is twice that fraction.
  const double quarter = KeyframeAnimation::timed(KeyframeAnimation::TimingFunction::easeInEaseOut, 0.125);
  EXPECT_NEAR(early, 2 * quarter, 1e-9);
  EXPECT_NEAR(KeyframeAnimation::timed(KeyframeAnimation::TimingFunction::easeInEaseOut, 0.5), 0.5, 1e-9);
  EXPECT_LT(KeyframeAnimation::timed(KeyframeAnimation::TimingFunction::easeIn, 0.5), 0.5);
  EXPECT_GT(KeyframeAnimation::timed(KeyframeAnimation::TimingFunction::easeOut, 0.5), 0.5);
}

TEST(KeyframeAnimationTests, RepeatsAndThenHoldsOrGoes) {
  KeyframeAnimation animation = values({0.0, 1.0}, 2);
  animation.repeatCount = 2;
  EXPECT_NEAR(number(animation.valueAt(3)), 0.5, 1e-12);  // second cycle
  EXPECT_FALSE(animation.valueAt(4.5).has_value());       // removed on completion
  EXPECT_FALSE(animation.valueAt(-1).has_value());        // not started
  // Stays off for the rest of the test, which is why later checks past the end find a held value.
  animation.removedOnCompletion = false;
  EXPECT_NEAR(number(animation.valueAt(10)), 1, 1e-12);  // held at the end
  animation.repeatCount = std::numeric_limits<double>::infinity();
  // 1e6 is a whole number of 2 second cycles, so one second more is half way through a cycle. The
  // tolerance is wider because the time is so large.
  EXPECT_NEAR(number(animation.valueAt(1e6 + 1)), 0.5, 1e-6);
  animation.repeatCount = 0;  // once
  EXPECT_NEAR(number(animation.valueAt(1)), 0.5, 1e-12);
  EXPECT_NEAR(number(animation.valueAt(3)), 1, 1e-12);
  animation.repeatCount = 1.5;  // held half way through the second cycle
  // One and a half cycles end at 3 seconds, so at 9 the value is still the one reached there, 0.5.
  EXPECT_NEAR(number(animation.valueAt(9)), 0.5, 1e-12);
}

TEST(KeyframeAnimationTests, TheEvaluatorLaysRunningAnimationsOverTheModel) {
  // Pins the layer clock at 50. Neither animation sets a begin time, so both start at 50 when
  // added, and the times below are measured from there.
  const LayerClock::Override clock([] { return 50.0; });
  Layer layer;
  withActionsDisabled([&] {
    layer.setPosition({10, 20});
    layer.setOpacity(0.8);
  });
  KeyframeAnimation scale("transform.scale.x");
  scale.values = {1.0, 2.0};
  scale.duration = 1;
  layer.addAnimation(scale, "s");
  KeyframeAnimation move("position");
  move.values = {Point{0, 0}, Point{100, 0}};
  move.duration = 10;
  move.repeatCount = std::numeric_limits<double>::infinity();
  layer.addAnimation(move, "m");

  const auto at = LayerEvaluator::presented(layer, 52.5);
  // 2.5 seconds into a 10 second move from 0 to 100. The y value comes from the animation as well,
  // not from the model's 20.
  EXPECT_EQ(at.position, (Point{25, 0}));
  EXPECT_EQ(at.opacity, 0.8);  // not animated: the model value
  EXPECT_EQ(at.scaleX, 1);     // finished and removed on completion
  EXPECT_EQ(at.scaleY, 1);
  EXPECT_NEAR(LayerEvaluator::presented(layer, 50.5).scaleX, 1.5, 1e-12);
  EXPECT_EQ(LayerEvaluator::presented(layer, 49).position, (Point{10, 20}));  // before the begin time
  // presentedValue reports only what an animation supplies, so a property that none of them
  // touches is empty here, not the model value.
  EXPECT_FALSE(LayerEvaluator::presentedValue(layer, "cornerRadius", 50).has_value());
}

TEST(KeyframeAnimationTests, ValuesOfAnotherKindDoNotReachTheLayer) {
  Layer layer;
  KeyframeAnimation wrong("opacity");
  wrong.values = {Point{1, 1}, Point{2, 2}};
  // An explicit begin time keeps the test independent of the clock. The animation runs from 1 to
  // 11, so at 2 the opacity stays 1 because a Point is no opacity, not because the animation is
  // inactive.
  wrong.beginTime = 1;
  wrong.duration = 10;
  layer.addAnimation(wrong, "w");
  EXPECT_EQ(LayerEvaluator::presented(layer, 2).opacity, 1);
}

}  // namespace
}  // namespace platform::ui
