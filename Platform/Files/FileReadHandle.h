#pragma once
// An open regular file read piece by piece at given offsets, for streaming a file without holding it
// whole in memory. Closed when the handle is destroyed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class FileReadHandle {
 public:
  // Regular files only: a FIFO, device or folder gives nullopt at once, without waiting on it.
  static std::optional<FileReadHandle> open(const std::string& path);

  FileReadHandle(FileReadHandle&& other) noexcept;
  FileReadHandle& operator=(FileReadHandle&& other) noexcept;
  FileReadHandle(const FileReadHandle&) = delete;
  FileReadHandle& operator=(const FileReadHandle&) = delete;
  ~FileReadHandle();

  // At most maxBytes from the offset; empty at or past the end of the file; nullopt on a read error
  // or a negative offset.
  std::optional<std::string> read(int64_t offset, std::size_t maxBytes) const;

 private:
  explicit FileReadHandle(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace platform
