// Stored bookmark bytes come from the user defaults, which anyone with the user's files can change:
// resolving them never crashes, whatever they hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Files/FileBookmark.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (bool scoped : {false, true}) {
    if (auto resolved = platform::FileBookmark::resolve(bytes, scoped)) {
      if (resolved->path.empty() || resolved->path.front() != '/') __builtin_trap();
    }
  }
  return 0;
}
