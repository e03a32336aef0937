/*
 * Compares a file's path with the guarded folders and allows an automatic scan only outside them,
 * unless the caller permits it everywhere.
 */
#include "StrevioCore/Engine/ProtectedFolderPolicy.h"

#include <string>

namespace strevio::ProtectedFolderPolicy {

bool isInTCCProtectedDirectory(const platform::Url& url, std::string_view homeDirectoryPath) {
  if (!url.isFileURL()) return false;
  const std::string path = url.standardized().path();
  std::string_view home = homeDirectoryPath;
  if (home.ends_with('/')) home.remove_suffix(1);
  for (const std::string_view folder : protectedHomeFolders) {
    std::string candidate(home);
    candidate += folder;
    if (path == candidate) return true;
    // The slash keeps the match on a folder boundary: "/Downloads2" is not inside "/Downloads".
    candidate += '/';
    if (path.starts_with(candidate)) return true;
  }
  return path.size() > volumesPrefix.size() && path.starts_with(volumesPrefix);
}

bool shouldAutoScanParentDirectory(const platform::Url& url, bool allowProtectedFolderAutoScan,
                                   std::string_view homeDirectoryPath) {
  // Tested before the permission, which therefore cannot open up a URL that is not a file.
  if (!url.isFileURL()) return false;
  if (allowProtectedFolderAutoScan) return true;
  return !isInTCCProtectedDirectory(url, homeDirectoryPath);
}

}  // namespace strevio::ProtectedFolderPolicy
