#pragma once
// Whether a file lies in a folder that the system's privacy consent guards, and so whether the player may scan
// the file's folder on its own. Paths compare exactly (letter case counts).
#include <array>
#include <string_view>

#include "Platform/Url/Url.h"

namespace strevio::ProtectedFolderPolicy {

// Relative to the user's home folder.
inline constexpr std::array<std::string_view, 5> protectedHomeFolders{
    "/Downloads", "/Desktop", "/Documents", "/Library/Mobile Documents", "/Library/CloudStorage"};
// Everything below it (mounted volumes), not the folder itself.
inline constexpr std::string_view volumesPrefix = "/Volumes/";

// False for a URL that is not a file URL. The URL is standardised; the home path is taken as given, less one
// trailing "/".
bool isInTCCProtectedDirectory(const platform::Url& url, std::string_view homeDirectoryPath);
bool shouldAutoScanParentDirectory(const platform::Url& url, bool allowProtectedFolderAutoScan,
                                   std::string_view homeDirectoryPath);

}  // namespace strevio::ProtectedFolderPolicy
