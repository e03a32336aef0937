/*
 * Checks a controller that holds two positions in seconds, A and B, plus an on/off flag, and says
 * when to jump from B back to A. Each test builds one from a stored range, calls setters or
 * queries, then reads the state. The flag has two readings: range().isActive is the stored value,
 * while isActive() also requires a valid range, with B more than 0.1 s after A.
 */
#include "StrevioCore/Engine/ABLoopController.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace strevio {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Puts the state in directly, not through the setters, so a test can start from combinations they
// turn down, such as an active range of 0.05 s.
ABLoopController loop(std::optional<double> a, std::optional<double> b, bool active) {
  return ABLoopController(ABLoopRange(a, b, active));
}

TEST(ABLoopController, PointBMustLieMoreThanATenthAfterPointA) {
  struct Row {
    std::optional<double> a;
    double b;
    bool taken;
  };
  const Row rows[] = {
      {10, 10.1, false},  // 10 + 0.1 is not below 10.1
      {10, 10.2, true}, {10, 10, false},      {10, 5, false}, {std::nullopt, 20, false},
      {10, inf, false}, {10, nan, false},     {0, 0.11, true},
  };
  for (const Row& row : rows) {
    // The loop starts switched off and without B, so an active loop afterwards can come from
    // setPointB alone.
    ABLoopController controller = loop(row.a, std::nullopt, false);
    EXPECT_EQ(controller.setPointB(row.b), row.taken) << row.b;
    EXPECT_EQ(controller.isActive(), row.taken) << row.b;
    EXPECT_EQ(controller.pointB(), row.taken ? std::optional<double>(row.b) : std::nullopt) << row.b;
    EXPECT_EQ(controller.pointA(), row.a);
  }
}

TEST(ABLoopController, SettingPointAKeepsOrDropsPointB) {
  struct Row {
    double a;
    std::optional<double> storedA;
    std::optional<double> b;
    bool active;
  };
  // Each row starts from an active loop of 10 to 20, so 19.95 leaves a span of 0.05 s and 25 a
  // negative one.
  const Row rows[] = {
      {19.95, 19.95, std::nullopt, false},  // too close to B: B goes
      {5, 5, 20, true},
      {-3, 0, 20, true},  // negative is 0
      {25, 25, std::nullopt, false},
      {inf, 10, 20, true},  // ignored
      {nan, 10, 20, true},
  };
  for (const Row& row : rows) {
    ABLoopController controller = loop(10, 20, true);
    controller.setPointA(row.a);
    EXPECT_EQ(controller.pointA(), row.storedA) << row.a;
    EXPECT_EQ(controller.pointB(), row.b) << row.a;
    EXPECT_EQ(controller.isActive(), row.active) << row.a;
  }
  // Without B the loop is switched off.
  ABLoopController noB = loop(std::nullopt, std::nullopt, true);
  noB.setPointA(3);
  EXPECT_FALSE(noB.range().isActive);
  // A new A far enough from B turns a loop that was switched off back on.
  ABLoopController off = loop(10, 20, true);
  EXPECT_FALSE(off.toggleActive());
  off.setPointA(5);
  EXPECT_TRUE(off.isActive());
}

TEST(ABLoopController, TogglingAndSettingTheFlag) {
  ABLoopController invalid = loop(10, std::nullopt, true);
  // Toggling is not a plain flip: without B it clears the stored flag, and a second call leaves it
  // off.
  EXPECT_FALSE(invalid.toggleActive());
  EXPECT_FALSE(invalid.range().isActive);
  EXPECT_FALSE(invalid.toggleActive());

  ABLoopController valid = loop(10, 20, false);
  EXPECT_TRUE(valid.toggleActive());
  EXPECT_FALSE(valid.toggleActive());
  EXPECT_TRUE(valid.toggleActive());

  struct Row {
    std::optional<double> a;
    std::optional<double> b;
    bool flag;
    bool stored;
  };
  const Row rows[] = {
      {10, 20, true, true},           {10, 20, false, false},   {10, 10.05, true, false},
      {std::nullopt, 20, true, false}, {10, std::nullopt, true, false},
  };
  for (const Row& row : rows) {
    // Starting from the opposite flag shows that setActive(false) really clears it, and that true
    // is stored just for a valid range.
    ABLoopController controller = loop(row.a, row.b, !row.flag);
    controller.setActive(row.flag);
    EXPECT_EQ(controller.range().isActive, row.stored);
  }

  ABLoopController cleared = loop(10, 20, true);
  cleared.reset();
  EXPECT_EQ(cleared, loop(std::nullopt, std::nullopt, false));
}

TEST(ABLoopController, WrapTargetAndContains) {
  const ABLoopController active = loop(10, 20, true);
  // Reaching B is enough to wrap. Infinity is past B too, yet gives no target because the position
  // must be finite.
  EXPECT_EQ(active.wrapTarget(20), 10);
  EXPECT_EQ(active.wrapTarget(25), 10);
  EXPECT_EQ(active.wrapTarget(19.99), std::nullopt);
  EXPECT_EQ(active.wrapTarget(inf), std::nullopt);
  EXPECT_EQ(active.wrapTarget(nan), std::nullopt);
  EXPECT_EQ(loop(10, 20, false).wrapTarget(20), std::nullopt);

  for (const bool isActive : {true, false}) {
    // Membership depends on the two points, both ends included, and not on the flag.
    const ABLoopController controller = loop(10, 20, isActive);
    EXPECT_TRUE(controller.contains(10));
    EXPECT_TRUE(controller.contains(20));
    EXPECT_TRUE(controller.contains(15));
    EXPECT_FALSE(controller.contains(20.01));
    EXPECT_FALSE(controller.contains(9.99));
    EXPECT_FALSE(controller.contains(nan));
  }
  EXPECT_FALSE(loop(10, std::nullopt, false).contains(10));
}

TEST(ABLoopController, AStoredActiveRangeThatIsTooShortReadsInactive) {
  const ABLoopController controller = loop(5, 5.05, true);
  // The constructor keeps the flag it is given and validity is judged on reading, so 6, though
  // past B at 5.05, gives no wrap.
  EXPECT_TRUE(controller.range().isActive);
  EXPECT_FALSE(controller.isActive());
  EXPECT_FALSE(controller.isValid());
  EXPECT_EQ(controller.wrapTarget(6), std::nullopt);
  EXPECT_FALSE(controller.contains(5));
  EXPECT_EQ(ABLoopController::minimumSpanSeconds, 0.1);
  EXPECT_EQ(ABLoopController(), loop(std::nullopt, std::nullopt, false));
}

}  // namespace
}  // namespace strevio
