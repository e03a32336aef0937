// Arbitrary text through the readers of /proc/meminfo, /proc/swaps and /proc/pressure/memory: none may
// crash, used figures stay within their totals where the reader promises it, and the pressure is one
// of the three words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Memory/KernelMemoryFigures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::KernelMemoryFigures figures;
  figures.takeMeminfo(text);
  if (figures.physicalUsedBytes < 0 || figures.physicalUsedBytes > figures.physicalTotalBytes) std::abort();
  figures.takeSwaps(text);
  if (figures.swapTotalBytes < 0 || figures.swapUsedBytes < 0) std::abort();
  const auto level = platform::KernelMemoryFigures::pressureLevelFromStallInformation(text);
  if (level != "normal" && level != "warning" && level != "critical") std::abort();
  return 0;
}
