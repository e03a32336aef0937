#pragma once
// `strevio probe <media-file> [--json]` (also `info`): the technical facts of one media file.
#include <string>
#include <vector>

#include <asio.hpp>

#include "StrevioCore/Engine/MediaFileProbeReport.h"

namespace strevio::StrevioCLI {

// Takes the arguments after the command word. Prints the report and returns, or ends the process
// through emitError (usage: exit code 2; a missing or unreadable file: exit code 1).
asio::awaitable<void> runProbe(const std::vector<std::string>& rest, bool jsonMode);

// "movie.mkv: 3840×2160 HDR · 7265.2s · video=1, audio=2, sub=4"
std::string probeSummary(const MediaFileProbeReport& report);
// The summary and, for the values present, the codec, frame-rate and bit-rate lines, each ending in a
// line break. Terminal controls of the file name show as U+FFFD, the codec as printable ASCII.
std::string probeText(const MediaFileProbeReport& report);

}  // namespace strevio::StrevioCLI
