#pragma once
// `strevio doctor [media-or-sub] [--json]` (also `diagnose`, `preflight`): the player's health report.
#include <string>
#include <vector>

#include <asio.hpp>

#include "StrevioCore/Services/StrevioDoctorReport.h"

namespace strevio::StrevioCLI {

// Takes the arguments after the command word. Prints the report; ends the process with exit code 1
// when the overall status is fail, else returns.
asio::awaitable<void> runDoctor(const std::vector<std::string>& rest, bool jsonMode);

// The text-mode report, each line ending in a line break. Terminal controls (line breaks included) of
// the summary and the checks show as U+FFFD, so a file name cannot add a line of its own.
std::string doctorText(const StrevioDoctorReport& report);

}  // namespace strevio::StrevioCLI
