/*
 * Serves reads from a string in memory, clipped to its end.
 */
#include "Platform/Media/MediaByteSource.h"

#include <algorithm>

namespace platform {

MediaByteSource MediaByteSource::ofBytes(const std::string& bytes) {
  MediaByteSource source;
  source.size = static_cast<int64_t>(bytes.size());
  // The string is captured by reference, so it must outlive the source. With 10 bytes, asking for
  // 5 at offset 8 returns 2.
  source.read = [&bytes](int64_t offset, std::size_t maxBytes) {
    if (offset < 0 || offset >= static_cast<int64_t>(bytes.size())) return std::string();
    const auto start = static_cast<std::size_t>(offset);
    return bytes.substr(start, std::min(maxBytes, bytes.size() - start));
  };
  return source;
}

}  // namespace platform
