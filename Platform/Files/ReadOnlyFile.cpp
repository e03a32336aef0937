/*
 * Opens a regular file once and reads ranges from it by offset, throwing FileError with the file's
 * name on failure. The path is kept for the messages of later reads. Reads use pread and share no
 * file position; the size noted on opening only guides how much memory is reserved.
 */
#include "Platform/Files/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace platform {
namespace {

// notRegularFile changes the text only; the error still carries the errno passed in.
FileError readError(const std::string& path, int errorNumber, bool notRegularFile = false) {
  return FileError(fmt::format("The file '{}' couldn't be read: {}", FilePaths::lastComponent(path),
                               notRegularFile ? std::string("Not a regular file") : FileIO::describeError(errorNumber)),
                   path, errorNumber);
}

}  // namespace

ReadOnlyFile ReadOnlyFile::open(const std::string& path) {
  // O_NONBLOCK: a FIFO without a writer must not wait; it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw readError(path, errno);
  // From here the object owns the descriptor, so each throw below closes it. The error is built
  // from errno before that close happens.
  ReadOnlyFile file(path, fd, 0);
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw readError(path, errno);
  if (S_ISDIR(info.st_mode)) throw readError(path, EISDIR);
  // EINVAL, as the whole-file reads report it.
  if (!S_ISREG(info.st_mode)) throw readError(path, EINVAL, true);
  file.size_ = info.st_size;
  return file;
}

// The source keeps its size but gets a descriptor of -1, which readAt refuses with EINVAL.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ReadOnlyFile::readAt(int64_t offset, std::size_t maxBytes) const {
  if (offset < 0 || fd_ < 0) throw readError(path_, EINVAL);
  // Keep every pread offset representable.
  auto room = static_cast<uint64_t>(std::numeric_limits<off_t>::max() - offset);
  std::size_t limit = static_cast<uint64_t>(maxBytes) > room ? static_cast<std::size_t>(room) : maxBytes;
  std::string result;
  // The size is only a hint for the reservation: the file may have grown or shrunk since it was opened.
  if (size_ > offset) {
    const uint64_t expected = std::min(static_cast<uint64_t>(size_ - offset), static_cast<uint64_t>(limit));
    // With a size of 100, an offset of 40 and a limit of 1000, 60 bytes are reserved. The cap of 1
    // GiB bounds the reservation, not the read: append grows the string further when needed.
    result.reserve(static_cast<std::size_t>(std::min(expected, uint64_t{1} << 30)));
  }
  char buffer[64 * 1024];
  while (result.size() < limit) {
    // The last piece is cut to the limit: 100000 bytes are asked for as 65536 and then 34464 when
    // the reads come back full.
    std::size_t want = std::min(sizeof buffer, limit - result.size());
    ssize_t got = ::pread(fd_, buffer, want, static_cast<off_t>(offset + static_cast<int64_t>(result.size())));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw readError(path_, errno);
    }
    if (got == 0) break;
    result.append(buffer, static_cast<std::size_t>(got));
  }
  return result;
}

}  // namespace platform
