#pragma once
// The environment yt-dlp runs in: this process's environment with the usual tool folders on PATH, so
// that the tool finds ffmpeg and its own helpers even when the application was started without a
// login shell's PATH. Computed afresh for every run.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace strevio::YouTubeTVToolEnvironment {

// The folders put in front of PATH, in order, joined by ":".
inline constexpr std::string_view kToolFolders =
    "/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

// A PATH holding "/opt/homebrew/bin" anywhere stays as it is; another non-empty one gets the tool
// folders and ":" in front; a missing or empty one becomes the tool folders alone.
std::string enrichedPath(const std::optional<std::string_view>& path);

// A copy of this process's environment with PATH replaced by enrichedPath of its value.
std::map<std::string, std::string> enrichedEnvironment();

}  // namespace strevio::YouTubeTVToolEnvironment
