#pragma once
// The size of the file system mounted at (or holding) a path, by statvfs.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct VolumeCapacity {
  int64_t totalBytes = 0;
  // What an unprivileged user may still write.
  int64_t availableBytes = 0;

  // nullopt when the file system cannot be asked.
  static std::optional<VolumeCapacity> of(const std::string& path);
};

}  // namespace platform
