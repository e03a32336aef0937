#pragma once
// Random (version 4) UUIDs for readers that make one per record of large inputs: the random bytes are
// fetched from the kernel for 256 identifiers at a time instead of one system call each. The values
// are as random as Uuid()'s. Not shareable between threads; make one per parse.
#include <array>
#include <cstddef>
#include <cstdint>

#include "Platform/Foundation/Uuid.h"

namespace platform {

class UuidBatch {
 public:
  Uuid next();

 private:
  static constexpr std::size_t kPoolSize = 16 * 256;
  std::array<uint8_t, kPoolSize> pool_{};
  std::size_t used_ = kPoolSize;
};

}  // namespace platform
