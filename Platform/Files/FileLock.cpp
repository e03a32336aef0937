/*
 * Holds an exclusive flock from construction to destruction, so the object's scope is the guarded
 * section. A failure to open or lock throws FileError.
 */
#include "Platform/Files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace platform {

FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    const int error = errno;
    throw FileError(fmt::format("The file '{}' couldn't be opened: {}", FilePaths::lastComponent(path),
                                FileIO::describeError(error)),
                    path, error);
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Saved first because close may overwrite errno. The destructor doesn't run when a constructor
    // throws, so the descriptor is closed here.
    const int error = errno;
    ::close(fd_);
    throw FileError(fmt::format("The file '{}' couldn't be locked: {}", FilePaths::lastComponent(path),
                                FileIO::describeError(error)),
                    path, error);
  }
}

FileLock::~FileLock() {
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

}  // namespace platform
