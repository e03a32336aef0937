/*
 * Hands out version 4 UUIDs cut in 16-byte slices from a pool of kernel random bytes, refilling it
 * once the last slice is gone.
 */
#include "Platform/Foundation/UuidBatch.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {
namespace {

bool fill(uint8_t* data, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = getrandom(data + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

Uuid UuidBatch::next() {
  // True on the first call too, as used_ starts at the pool's end. The pool is a multiple of 16
  // bytes, so used_ meets the end exactly.
  if (used_ == kPoolSize) {
    // Without getrandom(2) every identifier comes from Uuid() and its own fallbacks.
    if (!fill(pool_.data(), pool_.size())) return Uuid();
    used_ = 0;
  }
  std::array<uint8_t, 16> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = pool_[used_ + i];
  used_ += bytes.size();
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid::fromBytes(bytes);
}

}  // namespace platform
