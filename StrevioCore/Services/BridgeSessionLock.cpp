/*
 * Treats an open descriptor as the lock: whoever owns fd_ owns the flock, and closing it lets go.
 * acquire hands its locked descriptor to the returned object, while isHeld tries the same lock on
 * a descriptor of its own and closes that again.
 */
#include "StrevioCore/Services/BridgeSessionLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Platform/Files/FilePaths.h"

namespace strevio {

std::optional<BridgeSessionLock> BridgeSessionLock::acquire(const std::string& folder) {
  const std::string path = platform::FilePaths::appending(folder, fileName);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the caller.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return BridgeSessionLock(fd);
}

bool BridgeSessionLock::isHeld(const std::string& folder) {
  const std::string path = platform::FilePaths::appending(folder, fileName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // Failures other than EWOULDBLOCK do not count as held.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
BridgeSessionLock::BridgeSessionLock(BridgeSessionLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

BridgeSessionLock& BridgeSessionLock::operator=(BridgeSessionLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

BridgeSessionLock::~BridgeSessionLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace strevio
