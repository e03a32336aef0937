/*
 * Moves a regular file to a free, time-stamped name in the same folder by renaming it.
 */
#include "Platform/Files/FileSetAside.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

namespace platform::FileSetAside {

std::optional<std::string> keepAside(const std::string& path, std::string_view tag) {
  struct stat info {};
  // lstat doesn't follow links, so a symbolic link at the path is refused too.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  const std::string stem = fmt::format("{}.{}-{:04}{:02}{:02}T{:02}{:02}{:02}Z", path, tag, parts.tm_year + 1900,
                                       parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string target = attempt == 1 ? stem : fmt::format("{}-{}", stem, attempt);
    struct stat taken {};
    // rename would replace an existing file, so a taken name moves on to the next suffix, up to
    // "-100".
    if (::lstat(target.c_str(), &taken) == 0) continue;
    if (std::rename(path.c_str(), target.c_str()) == 0) return target;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace platform::FileSetAside
