#pragma once
// Finds an external tool by name: the first executable regular file among the bundle's resources,
// the caller's folders, the fixed tool folders and PATH. Nothing is cached; PATH is read at each call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Url/Url.h"

namespace platform {
class Bundle;
}

namespace tarn::TarnBinaryLocator {

// The folders where tools are installed, searched after the caller's folders and before PATH.
std::vector<std::string> defaultFixedSearchDirectories();

// What the search reads besides the bundle and the caller's folders.
struct SearchEnvironment {
  std::vector<std::string> fixedDirectories;
  // The value of PATH; nullopt when it is not set.
  std::optional<std::string> path;

  // The fixed folders in force (see replaceFixedSearchDirectories) and this process's PATH now.
  static SearchEnvironment current();
};

// The paths tried, in order: <resources>/bin/<name> and <resources>/<name> when the bundle has a
// resources folder, then each extra folder, each fixed folder and each non-empty piece of PATH with
// the name appended as given. A folder named twice is tried twice.
std::vector<std::string> candidatePaths(std::string_view name, const platform::Bundle& bundle,
                                        const std::vector<std::string>& extraSearchDirectories,
                                        const SearchEnvironment& environment);

// A regular file (symbolic links followed) that this process may execute. A folder never qualifies,
// though access(X_OK) alone passes it.
bool isExecutableFile(const std::string& path);

// The first candidate that is a regular file (symbolic links followed) with execute permission; a
// folder never qualifies.
std::optional<platform::Url> locate(std::string_view name, const platform::Bundle& bundle,
                                    const std::vector<std::string>& extraSearchDirectories);
std::optional<platform::Url> locate(std::string_view name, const platform::Bundle& bundle,
                                    const std::vector<std::string>& extraSearchDirectories,
                                    const SearchEnvironment& environment);

// Replaces the fixed folders for the whole process, so that tests of callers can make a tool that is
// installed look missing; nullopt restores the defaults.
void replaceFixedSearchDirectories(std::optional<std::vector<std::string>> directories);

}  // namespace tarn::TarnBinaryLocator
