#include "Platform/Files/FileBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {

bool FileBytes::read(int fd, std::size_t size, const std::function<bool(std::string_view)>& keepReading) {
  release();
  if (size == 0) return true;
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (data == MAP_FAILED) return false;
  data_ = data;
  capacity_ = size;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  char* const bytes = static_cast<char*>(data);
  while (size_ < size) {
    const std::size_t piece = std::min(kPiece, size - size_);
    // The piece's pages made at once rather than one fault at a time as the read fills them; an old
    // kernel without this advice just takes the faults.
    ::madvise(bytes + size_, piece, MADV_POPULATE_WRITE);
    const ssize_t got = ::pread(fd, bytes + size_, piece, static_cast<off_t>(size_));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      release();
      errno = error;
      return false;
    }
    if (got == 0) break;
    size_ += static_cast<std::size_t>(got);
    if (keepReading && !keepReading(view())) break;
  }
  // Read once, looked at only: the pages need not stay writable.
  ::mprotect(data_, capacity_, PROT_READ);
  return true;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

FileBytes::~FileBytes() { release(); }

void FileBytes::release() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  capacity_ = 0;
  size_ = 0;
}

}  // namespace platform
