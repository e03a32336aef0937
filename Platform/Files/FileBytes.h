#pragma once
// The bytes of an open file, read into memory of their own: an anonymous mapping of the file's size
// that the kernel fills as it reads, with no copy through a buffer and no page faults taken one by one
// in the reader. A copy rather than a mapping of the file, so that a file cut short by another
// process while it is looked at cannot end the process (SIGBUS).
#include <cstddef>
#include <functional>
#include <string_view>

namespace platform {

class FileBytes {
 public:
  // Reads up to `size` bytes from the start of the file open on `fd` (which may be closed afterwards),
  // in pieces of 1 MiB. After each piece `keepReading`, when given, sees the bytes read so far and may
  // stop the read by returning false. A file that shrank gives fewer bytes. Returns false with errno
  // set when the memory or a read fails; a size of 0 reads nothing and succeeds.
  bool read(int fd, std::size_t size, const std::function<bool(std::string_view)>& keepReading = {});

  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  std::string_view view() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void release();
  void* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace platform
