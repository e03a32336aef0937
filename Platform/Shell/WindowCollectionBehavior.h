#pragma once
// How a window takes part in spaces, window cycling and full screen, as a bit mask with the platform's values.
#include <cstdint>

namespace platform::shell {

using WindowCollectionBehavior = std::uint64_t;

namespace WindowCollection {
inline constexpr WindowCollectionBehavior none = 0;
inline constexpr WindowCollectionBehavior canJoinAllSpaces = 1ull << 0;
inline constexpr WindowCollectionBehavior moveToActiveSpace = 1ull << 1;
inline constexpr WindowCollectionBehavior managed = 1ull << 2;
inline constexpr WindowCollectionBehavior transient = 1ull << 3;
inline constexpr WindowCollectionBehavior stationary = 1ull << 4;
inline constexpr WindowCollectionBehavior participatesInCycle = 1ull << 5;
inline constexpr WindowCollectionBehavior ignoresCycle = 1ull << 6;
inline constexpr WindowCollectionBehavior fullScreenPrimary = 1ull << 7;
inline constexpr WindowCollectionBehavior fullScreenAuxiliary = 1ull << 8;
}  // namespace WindowCollection

}  // namespace platform::shell
