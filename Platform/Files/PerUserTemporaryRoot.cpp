/*
 * Finds, creates and checks a private folder for the current user. ensure makes the parent folders
 * when they are missing and leaves the rest to ensureAt, which creates, checks and tightens the
 * folder; existing only checks. Both rely on checkEntry.
 */
#include "Platform/Files/PerUserTemporaryRoot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace platform::PerUserTemporaryRoot {

namespace {

// 0 when the entry is a directory of ours (not followed through a link); the errno describing why
// not otherwise.
int checkEntry(const std::string& path, struct stat& info) {
  // lstat describes the entry itself; stat would follow a link and report the folder behind it.
  if (::lstat(path.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
  if (info.st_uid != ::geteuid()) return EPERM;
  return 0;
}

[[noreturn]] void fail(const std::string& path, int errorNumber) {
  throw FileError(fmt::format("The folder '{}' couldn't be created: {}", FilePaths::lastComponent(path),
                              FileIO::describeError(errorNumber)),
                  path, errorNumber);
}

}  // namespace

std::string location(std::string_view name) {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return FilePaths::appending(FilePaths::temporaryDirectory(), name);
  return fmt::format("/tmp/{}-{}", name, static_cast<unsigned long>(::geteuid()));
}

std::string ensure(std::string_view name) {
  const std::string path = location(name);
  // Only ENOENT is dealt with here. After success or any other error ensureAt calls mkdir again
  // and judges the outcome.
  if (::mkdir(path.c_str(), 0700) != 0 && errno == ENOENT) {
    // A missing TMPDIR folder is made too, with the usual modes; the root itself stays 0700.
    try {
      FileIO::createDirectories(FilePaths::deletingLastComponent(path));
    } catch (const FileError& error) {
      fail(path, error.errorNumber());
    }
  }
  return ensureAt(path);
}

std::string ensureAt(const std::string& path) {
  // EEXIST says only that something has the name; checkEntry decides whether it is acceptable.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) fail(path, errno);
  struct stat info {};
  if (const int problem = checkEntry(path, info); problem != 0) fail(path, problem);
  // A mode of 0755 leaves 0055 under the mask and is changed; 0700 leaves 0 and needs no chmod.
  if ((info.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) fail(path, errno);
  return path;
}

std::optional<std::string> existing(std::string_view name) { return existingAt(location(name)); }

std::optional<std::string> existingAt(const std::string& path) {
  struct stat info {};
  if (checkEntry(path, info) != 0) return std::nullopt;
  return path;
}

}  // namespace platform::PerUserTemporaryRoot
