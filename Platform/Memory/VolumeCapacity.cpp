/*
 * Asks statvfs for a file system's block counts and turns them into bytes, giving the int64
 * maximum when a product does not fit.
 */
#include "Platform/Memory/VolumeCapacity.h"

#include <sys/statvfs.h>

#include <limits>

namespace platform {

namespace {
int64_t bytes(unsigned long long blocks, unsigned long long blockSize) {
  unsigned long long product = 0;
  if (__builtin_mul_overflow(blocks, blockSize, &product) ||
      product > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()))
    return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(product);
}
}  // namespace

std::optional<VolumeCapacity> VolumeCapacity::of(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // Block counts are in units of f_frsize; f_bsize stands in when that is reported as zero.
  const unsigned long long unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  return VolumeCapacity{bytes(info.f_blocks, unit), bytes(info.f_bavail, unit)};
}

}  // namespace platform
