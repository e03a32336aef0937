#pragma once
// The kernel's view of memory and swap, read from Linux's own files under a root folder ("/" normally;
// a fixture tree in tests):
// - proc/meminfo: physical total (MemTotal); used = MemTotal - MemAvailable (MemFree + Buffers + Cached
//   when MemAvailable is missing), within 0...total; compressed = the zswap pool (Zswap), else 0.
// - proc/swaps: the sums of Size and Used over every swap area. Swap counts as encrypted when there is
//   no swap area at all or every area lies in RAM (zram) or on a dm-crypt device (its
//   sys/block/dm-N/dm/uuid begins with "CRYPT-"); a plain file or partition is not encrypted.
// - proc/pressure/memory (pressure stall information): "critical" when the share of time in which every
//   task stalled on memory over the last 10 s (full avg10) is at least 10 %, "warning" when the share in
//   which some task stalled (some avg10) is at least 10 %, else "normal".
// A file that is missing or unreadable leaves its figures at the defaults: 0 bytes, swap encrypted,
// pressure "normal". Nothing here throws; the parsers skip lines they do not understand.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct KernelMemoryFigures {
  int64_t physicalTotalBytes = 0;
  int64_t physicalUsedBytes = 0;
  int64_t compressedBytes = 0;
  int64_t swapTotalBytes = 0;
  int64_t swapUsedBytes = 0;
  bool swapEncrypted = true;
  std::string pressureLevel = "normal";

  static KernelMemoryFigures read(const std::string& root = "/");

  // The physical figures from the text of proc/meminfo.
  void takeMeminfo(std::string_view text);
  // The swap sums from the text of proc/swaps; returns the areas' names (octal escapes decoded).
  std::vector<std::string> takeSwaps(std::string_view text);
  // "normal", "warning" or "critical" from the text of proc/pressure/memory.
  static std::string pressureLevelFromStallInformation(std::string_view text);
  // Whether a swap area of that name keeps its pages out of reach: in RAM or on dm-crypt.
  static bool isEncryptedSwapArea(const std::string& root, std::string_view name);

  friend bool operator==(const KernelMemoryFigures&, const KernelMemoryFigures&) = default;
};

}  // namespace platform
