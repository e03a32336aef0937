/*
 * Maps the sleep timer's end actions to text and back. rawValue() holds the strings, and both
 * fromRawValue() and the hash work from them.
 */
#include "StrevioCore/Models/SleepTimerAction.h"

namespace strevio {

const std::array<SleepTimerAction, 2>& SleepTimerAction::allCases() {
  static const std::array<SleepTimerAction, 2> cases{pausePlayback, quitApp};
  return cases;
}

std::optional<SleepTimerAction> SleepTimerAction::fromRawValue(std::string_view rawValue) {
  for (SleepTimerAction value : allCases()) {
    if (value.rawValue() == rawValue) return value;
  }
  return std::nullopt;
}

std::string_view SleepTimerAction::rawValue() const {
  switch (value_) {
    case pausePlayback:
      return "pausePlayback";
    case quitApp:
      return "quitApp";
  }
  // Reached only when value_ matches no enumerator; the milder action, pausing, is reported then.
  return "pausePlayback";
}

}  // namespace strevio

std::size_t std::hash<strevio::SleepTimerAction>::operator()(const strevio::SleepTimerAction& value) const noexcept {
  return std::hash<std::string_view>{}(value.rawValue());
}
