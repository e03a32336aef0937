#pragma once
// An exclusive flock on a lock file beside the data it guards, held for the lifetime of the object, so
// that writers in other processes take turns. The lock file is created 0600 when missing.
#include <string>

namespace platform {

class FileLock {
 public:
  // Waits for the lock. Throws FileError when the lock file cannot be opened or locked.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace platform
