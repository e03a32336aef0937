#pragma once
// An action's name as the responder chain knows it, such as "copy:".
#include <string>

namespace platform::shell {

using ShellSelector = std::string;

}  // namespace platform::shell
