/*
 * Opens a regular file and reads pieces of it at offsets the caller gives. pread leaves the
 * descriptor's position alone, so reads don't depend on their order. Failures come back as
 * nullopt, and a descriptor of -1 marks a handle that was moved from.
 */
#include "Platform/Files/FileReadHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace platform {

std::optional<FileReadHandle> FileReadHandle::open(const std::string& path) {
  // Non-blocking so that a FIFO put in the file's place cannot hold the caller in open().
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  // The handle owns the descriptor before the checks, so the early return below closes it.
  FileReadHandle handle(descriptor);
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return handle;
}

FileReadHandle::FileReadHandle(FileReadHandle&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileReadHandle& FileReadHandle::operator=(FileReadHandle&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FileReadHandle::~FileReadHandle() {
  // Nothing was written, so an error on closing loses nothing.
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> FileReadHandle::read(int64_t offset, std::size_t maxBytes) const {
  if (offset < 0 || descriptor_ < 0) return std::nullopt;
  // Keep offset + count representable as off_t.
  const auto room = static_cast<uint64_t>(std::numeric_limits<off_t>::max() - offset);
  if (static_cast<uint64_t>(maxBytes) > room) maxBytes = static_cast<std::size_t>(room);
  // The full count is allocated before reading, however little the file holds, so maxBytes should
  // be the size of one piece.
  std::string bytes(maxBytes, '\0');
  std::size_t filled = 0;
  while (filled < maxBytes) {
    const ssize_t n = ::pread(descriptor_, bytes.data() + filled, maxBytes - filled,
                              static_cast<off_t>(offset + static_cast<int64_t>(filled)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    // pread may return less than asked before the end, so only 0 counts as the end of the file.
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace platform
