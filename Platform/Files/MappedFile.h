#pragma once
// The bytes of an open regular file mapped read-only into memory: a large file read once is looked at
// where it lies in the page cache rather than copied into a buffer first.
#include <cstddef>
#include <string_view>

namespace platform {

class MappedFile {
 public:
  // The first `size` bytes of the file open on `fd` (which may be closed afterwards), read in order.
  // Returns false with errno set when the mapping fails; a size of 0 maps nothing and succeeds.
  bool map(int fd, std::size_t size);

  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view view() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void release();
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform
