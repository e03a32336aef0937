#pragma once
// Where a window stacks among all windows; higher levels float above lower ones. The platform's values.
namespace platform::shell {

using WindowLevel = int;

namespace WindowLevels {
inline constexpr WindowLevel normal = 0;
inline constexpr WindowLevel floating = 3;
inline constexpr WindowLevel modalPanel = 8;
inline constexpr WindowLevel mainMenu = 24;
inline constexpr WindowLevel statusBar = 25;
inline constexpr WindowLevel popUpMenu = 101;
inline constexpr WindowLevel screenSaver = 1000;
}  // namespace WindowLevels

}  // namespace platform::shell
