/*
 * Owns one read-only mapping at a time. Mapping anew, move assignment and destruction all go
 * through release, which leaves the empty state of null and 0.
 */
#include "Platform/Files/MappedFile.h"

#include <sys/mman.h>

#include <utility>

namespace platform {

bool MappedFile::map(int fd, std::size_t size) {
  release();
  // mmap rejects a length of 0, so an empty file succeeds with an empty view.
  if (size == 0) return true;
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) return false;
  // Read front to back once: read ahead generously and drop pages behind.
  ::madvise(data, size, MADV_SEQUENTIAL);
  // Set only after success: a failed map leaves the object empty.
  data_ = data;
  size_ = size;
  return true;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace platform
