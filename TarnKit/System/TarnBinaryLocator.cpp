/*
 * Turns a tool's name into the URL of a file that can be run. locate takes a snapshot of the
 * search environment, candidatePaths lays out the paths without testing them, and isExecutableFile
 * tests them in that order until one passes. The override of the fixed folders is state shared by
 * the whole process; it sits behind a mutex and is copied out with the snapshot, so a search in
 * progress is not affected by a later replacement.
 */
#include "TarnKit/System/TarnBinaryLocator.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <utility>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace tarn::TarnBinaryLocator {
namespace {

struct FixedDirectoriesOverride {
  std::mutex lock;
  std::optional<std::vector<std::string>> directories;
};

FixedDirectoriesOverride& fixedDirectoriesOverride() {
  // Allocated once and never destroyed, so code that still searches while static objects are torn
  // down at exit finds a usable mutex.
  static FixedDirectoriesOverride* slot = new FixedDirectoriesOverride();
  return *slot;
}

std::string joined(std::string_view folder, std::string_view name) {
  return platform::FilePaths::appending(folder, name);
}

}  // namespace

std::vector<std::string> defaultFixedSearchDirectories() {
  // Order matters: a tool present in both /usr/local/bin and /usr/bin is taken from
  // /usr/local/bin.
  return {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"};
}

SearchEnvironment SearchEnvironment::current() {
  SearchEnvironment environment;
  {
    FixedDirectoriesOverride& slot = fixedDirectoriesOverride();
    std::lock_guard guard(slot.lock);
    // An override holding an empty list counts as set and leaves no fixed folders; nullopt is what
    // brings the defaults back.
    environment.fixedDirectories = slot.directories ? *slot.directories : defaultFixedSearchDirectories();
  }
  if (const char* path = std::getenv("PATH")) environment.path = std::string(path);
  return environment;
}

std::vector<std::string> candidatePaths(std::string_view name, const platform::Bundle& bundle,
                                        const std::vector<std::string>& extraSearchDirectories,
                                        const SearchEnvironment& environment) {
  std::vector<std::string> candidates;
  if (const std::optional<std::string>& resources = bundle.resourcesPath()) {
    candidates.push_back(joined(joined(*resources, "bin"), name));
    candidates.push_back(joined(*resources, name));
  }
  for (const std::string& folder : extraSearchDirectories) candidates.push_back(joined(folder, name));
  for (const std::string& folder : environment.fixedDirectories) candidates.push_back(joined(folder, name));
  if (environment.path) {
    std::string_view rest = *environment.path;
    while (true) {
      const std::size_t colon = rest.find(':');
      // When no colon is left, colon is npos and the piece is the whole rest. "/a::/b" gives "/a",
      // an empty piece and "/b"; the empty one, which shells take as the current folder, is
      // skipped.
      const std::string_view piece = rest.substr(0, colon);
      if (!piece.empty()) candidates.push_back(joined(piece, name));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return candidates;
}

// access(X_OK) alone passes folders (and, for root, any file with one execute bit), so the kind of
// file is checked first.
bool isExecutableFile(const std::string& path) {
  if (!platform::FileIO::status(path).isRegularFile) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

std::optional<platform::Url> locate(std::string_view name, const platform::Bundle& bundle,
                                    const std::vector<std::string>& extraSearchDirectories) {
  return locate(name, bundle, extraSearchDirectories, SearchEnvironment::current());
}

std::optional<platform::Url> locate(std::string_view name, const platform::Bundle& bundle,
                                    const std::vector<std::string>& extraSearchDirectories,
                                    const SearchEnvironment& environment) {
  for (const std::string& candidate : candidatePaths(name, bundle, extraSearchDirectories, environment)) {
    if (isExecutableFile(candidate)) return platform::Url::fileURL(candidate);
  }
  return std::nullopt;
}

void replaceFixedSearchDirectories(std::optional<std::vector<std::string>> directories) {
  FixedDirectoriesOverride& slot = fixedDirectoriesOverride();
  std::lock_guard guard(slot.lock);
  slot.directories = std::move(directories);
}

}  // namespace tarn::TarnBinaryLocator
