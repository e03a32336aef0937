/*
 * Maps the sleep timer choices to text and to a length in seconds. Parsing and hashing both go
 * through the strings in rawValue(), while durationSeconds() has its own switch, so a new preset
 * needs an entry in allCases() and in both switches.
 */
#include "StrevioCore/Models/SleepTimerPreset.h"

namespace strevio {

const std::array<SleepTimerPreset, 6>& SleepTimerPreset::allCases() {
  static const std::array<SleepTimerPreset, 6> cases{off, minutes15, minutes30, minutes45, minutes60, endOfVideo};
  return cases;
}

std::optional<SleepTimerPreset> SleepTimerPreset::fromRawValue(std::string_view rawValue) {
  for (SleepTimerPreset value : allCases()) {
    if (value.rawValue() == rawValue) return value;
  }
  return std::nullopt;
}

std::string_view SleepTimerPreset::rawValue() const {
  switch (value_) {
    case off:
      return "off";
    case minutes15:
      return "minutes15";
    case minutes30:
      return "minutes30";
    case minutes45:
      return "minutes45";
    case minutes60:
      return "minutes60";
    case endOfVideo:
      return "endOfVideo";
  }
  return "off";
}

// The lengths are minutes times 60, so minutes45 gives 2700. An empty result covers two different
// choices, so a caller must look at the preset itself to tell off from endOfVideo.
std::optional<double> SleepTimerPreset::durationSeconds() const {
  switch (value_) {
    case minutes15:
      return 900.0;
    case minutes30:
      return 1800.0;
    case minutes45:
      return 2700.0;
    case minutes60:
      return 3600.0;
    case off:
    case endOfVideo:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace strevio

std::size_t std::hash<strevio::SleepTimerPreset>::operator()(const strevio::SleepTimerPreset& value) const noexcept {
  return std::hash<std::string_view>{}(value.rawValue());
}
