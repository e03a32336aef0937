#pragma once
// What happens when the sleep timer ends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace strevio {

class SleepTimerAction {
 public:
  // Declaration order is the order of allCases().
  enum Value : uint8_t { pausePlayback, quitApp };

  constexpr SleepTimerAction(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }         // NOLINT(google-explicit-constructor)

  static const std::array<SleepTimerAction, 2>& allCases();
  // Exact, case-sensitive raw values only.
  static std::optional<SleepTimerAction> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::SleepTimerAction> {
  std::size_t operator()(const strevio::SleepTimerAction& value) const noexcept;
};
