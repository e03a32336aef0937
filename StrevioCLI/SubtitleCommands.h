#pragma once
// The subtitle commands of the `strevio` tool: `sub-info` reports on a subtitle file; `sub-retime`
// (alias `sub-convert`) shifts, rescales, optionally cleans and converts one and writes the result.
// Each prints one result and returns, or ends the process through StrevioCLI::emitError.
#include <string>
#include <vector>

namespace strevio::SubtitleCommands {

extern const char* const subtitleInfoUsage;
extern const char* const retimeUsage;

// `rest` is the argument list after the command word.
void runSubtitleInfo(const std::vector<std::string>& rest, bool jsonMode);
void runRetime(const std::vector<std::string>& rest, bool jsonMode);

}  // namespace strevio::SubtitleCommands
