#pragma once
// The sleep timer's choices.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace strevio {

class SleepTimerPreset {
 public:
  // Declaration order is the order of allCases().
  enum Value : uint8_t { off, minutes15, minutes30, minutes45, minutes60, endOfVideo };

  constexpr SleepTimerPreset(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }         // NOLINT(google-explicit-constructor)

  static const std::array<SleepTimerPreset, 6>& allCases();
  // Exact, case-sensitive raw values only.
  static std::optional<SleepTimerPreset> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  // Seconds until the timer ends; none for off and for endOfVideo, which follows the end of the media.
  std::optional<double> durationSeconds() const;

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::SleepTimerPreset> {
  std::size_t operator()(const strevio::SleepTimerPreset& value) const noexcept;
};
