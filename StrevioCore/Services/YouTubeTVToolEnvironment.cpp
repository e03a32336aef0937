/*
 * Copies the process's environment block into a map and passes its PATH through enrichedPath on
 * the way out. The process's own environment is only read.
 */
#include "StrevioCore/Services/YouTubeTVToolEnvironment.h"

#include <cstring>

extern char** environ;

namespace strevio::YouTubeTVToolEnvironment {

std::string enrichedPath(const std::optional<std::string_view>& path) {
  if (!path || path->empty()) return std::string(kToolFolders);
  if (path->find("/opt/homebrew/bin") != std::string_view::npos) return std::string(*path);
  return std::string(kToolFolders) + ":" + std::string(*path);
}

std::map<std::string, std::string> enrichedEnvironment() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    // Splits at the first "=", so "A=b=c" gives the name A and the value "b=c".
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    // The first of a repeated name wins, as getenv reads it.
    environment.try_emplace(std::string(static_cast<const char*>(*entry), equals), std::string(equals + 1));
  }
  const auto path = environment.find("PATH");
  const std::optional<std::string_view> current =
      path == environment.end() ? std::nullopt : std::optional<std::string_view>(path->second);
  // The view points into the map's own string; enrichedPath returns a separate string, so
  // overwriting the entry is sound.
  environment["PATH"] = enrichedPath(current);
  return environment;
}

}  // namespace strevio::YouTubeTVToolEnvironment
