#pragma once
// The modifier keys held during an event, as a bit mask with the platform's values.
#include <cstdint>

namespace platform::shell {

using EventModifierFlags = std::uint64_t;

namespace EventModifier {
inline constexpr EventModifierFlags none = 0;
inline constexpr EventModifierFlags capsLock = 1ull << 16;
inline constexpr EventModifierFlags shift = 1ull << 17;
inline constexpr EventModifierFlags control = 1ull << 18;
inline constexpr EventModifierFlags option = 1ull << 19;
inline constexpr EventModifierFlags command = 1ull << 20;
inline constexpr EventModifierFlags numericPad = 1ull << 21;
inline constexpr EventModifierFlags help = 1ull << 22;
inline constexpr EventModifierFlags function = 1ull << 23;
}  // namespace EventModifier

}  // namespace platform::shell
