/*
 * Pins the order and strings of the sleep timer presets and actions, along with the duration each
 * preset stands for.
 */
#include "StrevioCore/Models/SleepTimerPreset.h"

#include <gtest/gtest.h>

#include "StrevioCore/Models/SleepTimerAction.h"

namespace strevio {
namespace {

TEST(SleepTimerPreset, Durations) {
  struct Row {
    const char* rawValue;
    std::optional<double> seconds;
  };
  // Durations are minutes times 60, so 15 gives 900. Both off and endOfVideo have none, so a
  // missing duration alone does not mean that the timer is off.
  const Row rows[] = {{"off", std::nullopt}, {"minutes15", 900},  {"minutes30", 1800},
                      {"minutes45", 2700},   {"minutes60", 3600}, {"endOfVideo", std::nullopt}};
  const auto& cases = SleepTimerPreset::allCases();
  ASSERT_EQ(cases.size(), std::size(rows));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].rawValue(), rows[i].rawValue);
    EXPECT_EQ(cases[i].id(), rows[i].rawValue);
    EXPECT_EQ(cases[i].durationSeconds(), rows[i].seconds) << rows[i].rawValue;
    EXPECT_EQ(SleepTimerPreset::fromRawValue(rows[i].rawValue), cases[i]);
  }
  EXPECT_FALSE(SleepTimerPreset::fromRawValue("Minutes15").has_value());
}

TEST(SleepTimerAction, Cases) {
  const auto& cases = SleepTimerAction::allCases();
  ASSERT_EQ(cases.size(), 2U);
  EXPECT_EQ(cases[0], SleepTimerAction::pausePlayback);
  EXPECT_EQ(cases[0].rawValue(), "pausePlayback");
  EXPECT_EQ(cases[1].rawValue(), "quitApp");
  EXPECT_EQ(cases[1].id(), "quitApp");
  EXPECT_EQ(SleepTimerAction::fromRawValue("quitApp"), SleepTimerAction::quitApp);
  EXPECT_FALSE(SleepTimerAction::fromRawValue("quit").has_value());
  // Hashes may collide in general; this shows that the hash depends on the case and is not one
  // constant.
  EXPECT_NE(std::hash<SleepTimerAction>{}(cases[0]), std::hash<SleepTimerAction>{}(cases[1]));
}

}  // namespace
}  // namespace strevio
