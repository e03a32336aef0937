#pragma once
// Signs that a bridge session has run out of disk. ffmpeg's HLS muxer does not always fail when a write
// fails for want of space: it can end with status 0, leaving empty segment files and a cut-short playlist.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Url/Url.h"

namespace strevio::BridgeDiskSpace {

// The text ffmpeg and the system use for the condition, and which the bridge's failure names.
inline constexpr const char* noSpaceText = "No space left on device";

// Bytes an unprivileged writer can still use on the file system of path; nullopt when statvfs fails.
std::optional<uint64_t> availableBytes(const std::string& path);

// The pass playlist exists but is empty, or names a segment file that exists with 0 bytes.
bool passLeftEmptyFiles(const platform::Url& passDirectory);

// A line of ffmpeg's error output reports the condition.
bool reportsNoSpace(const std::vector<std::string>& errorLines);

}  // namespace strevio::BridgeDiskSpace
