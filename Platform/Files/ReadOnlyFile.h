#pragma once
// One regular file opened for reading, read at any offset through the same descriptor. A reader that
// looks at several places of a file sees one file throughout, even when the name is replaced meanwhile,
// and opens it once rather than once per read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace platform {

class ReadOnlyFile {
 public:
  // Opens without blocking and insists on a regular file. Throws FileError ("couldn't be read"); a
  // folder gives "Is a directory", a FIFO, socket or device "Not a regular file".
  static ReadOnlyFile open(const std::string& path);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  const std::string& path() const { return path_; }
  // The size when the file was opened.
  int64_t size() const { return size_; }
  // At most maxBytes from the offset; fewer at the end of the file. Throws FileError.
  std::string readAt(int64_t offset, std::size_t maxBytes) const;

 private:
  ReadOnlyFile(std::string path, int fd, int64_t size) : path_(std::move(path)), fd_(fd), size_(size) {}
  std::string path_;
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace platform
