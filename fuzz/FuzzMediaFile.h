#pragma once
// The media fuzzers' input as a regular file: the readers open files by path, never bytes. One private
// folder for the run, removed at exit; each input's file is removed after its run.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzScratchFolder.h"

namespace fuzz {

class FuzzMediaFile {
 public:
  // Writes the bytes to <folder>/input<extension>.
  FuzzMediaFile(const uint8_t* data, std::size_t size, const char* extension) : path_(folder() + "/input" + extension) {
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t written = 0; written < size;) {
      ssize_t count = ::write(fd, data + written, size - written);
      if (count <= 0) std::abort();
      written += static_cast<std::size_t>(count);
    }
    ::close(fd);
  }
  ~FuzzMediaFile() { ::unlink(path_.c_str()); }
  FuzzMediaFile(const FuzzMediaFile&) = delete;
  FuzzMediaFile& operator=(const FuzzMediaFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  static const std::string& folder() {
    static const FuzzScratchFolder folder("media-fuzz");
    return folder.path();
  }

  std::string path_;
};

}  // namespace fuzz
