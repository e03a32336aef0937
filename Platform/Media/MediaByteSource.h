#pragma once
// Bytes of one file at any offset, for the header readers: a file on disk or, in tests and the fuzzers,
// bytes in memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct MediaByteSource {
  int64_t size = 0;
  // At most maxBytes from the offset, fewer at the end. Throws on a failed read.
  std::function<std::string(int64_t offset, std::size_t maxBytes)> read;

  static MediaByteSource ofBytes(const std::string& bytes);
};

}  // namespace platform
