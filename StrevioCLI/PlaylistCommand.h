#pragma once
// `strevio m3u-list <playlist> [--group <name>] [--json]` (also `iptv`): the channels of an IPTV list.
#include <string>
#include <vector>

namespace strevio::StrevioCLI {

extern const char* const playlistUsage;

// Takes the arguments after the command word. Prints the summary and the first 50 channels (text) or
// every channel (JSON) and returns, or ends the process through emitError (usage: exit code 2; a file
// that cannot be read or is not UTF-8: exit code 1).
void runPlaylist(const std::vector<std::string>& rest, bool jsonMode);

}  // namespace strevio::StrevioCLI
