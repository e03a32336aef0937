#pragma once
// An action's name as the responder chain knows it, such as "copy:", and the names of the standard commands.
#include <string>
#include <string_view>

namespace platform::shell {

using ShellSelector = std::string;

// The standard commands that menus send along the responder chain.
namespace selectors {
inline constexpr std::string_view undo = "undo:";
inline constexpr std::string_view redo = "redo:";
inline constexpr std::string_view cut = "cut:";
inline constexpr std::string_view copy = "copy:";
inline constexpr std::string_view paste = "paste:";
inline constexpr std::string_view selectAll = "selectAll:";
inline constexpr std::string_view hide = "hide:";
inline constexpr std::string_view hideOtherApplications = "hideOtherApplications:";
inline constexpr std::string_view unhideAllApplications = "unhideAllApplications:";
inline constexpr std::string_view terminate = "terminate:";
inline constexpr std::string_view performMiniaturize = "performMiniaturize:";
inline constexpr std::string_view performClose = "performClose:";
inline constexpr std::string_view arrangeInFront = "arrangeInFront:";
}  // namespace selectors

}  // namespace platform::shell
