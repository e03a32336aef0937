#pragma once
// The style of a window as a bit mask, with the platform's bit values: frames are described in these values by
// the callers, so they are kept exactly.
#include <cstdint>

namespace platform::shell {

using WindowStyleMask = std::uint64_t;

namespace WindowStyle {
inline constexpr WindowStyleMask borderless = 0;
inline constexpr WindowStyleMask titled = 1ull << 0;
inline constexpr WindowStyleMask closable = 1ull << 1;
inline constexpr WindowStyleMask miniaturizable = 1ull << 2;
inline constexpr WindowStyleMask resizable = 1ull << 3;
inline constexpr WindowStyleMask utilityWindow = 1ull << 4;
inline constexpr WindowStyleMask nonactivatingPanel = 1ull << 7;
inline constexpr WindowStyleMask fullScreen = 1ull << 14;
inline constexpr WindowStyleMask fullSizeContentView = 1ull << 15;
}  // namespace WindowStyle

}  // namespace platform::shell
