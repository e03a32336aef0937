#pragma once
// How much physical memory there is and is used, and how much extra virtual capacity (swap, the memory
// application's disk pools, sparse-bundle disks and RAM disks) exists and is in use, with the totals,
// percentages and short texts the suite's memory views show. Sums saturate at the 64-bit limits.
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

struct TarnVirtualMemorySummary {
  int64_t physicalTotalBytes = 0;
  int64_t physicalUsedBytes = 0;
  int64_t compressedBytes = 0;
  int64_t swapTotalBytes = 0;
  int64_t swapUsedBytes = 0;
  int64_t swapFileCount = 0;
  bool swapEncrypted = false;
  std::string pressureLevel;
  bool isNorvikRunning = false;
  int64_t activeDiskPoolCount = 0;
  int64_t diskPoolVirtualBytes = 0;
  int64_t diskPoolActualDiskBytes = 0;
  std::vector<std::string> diskPoolNames;
  int64_t mountedSparseDiskCount = 0;
  int64_t sparseDiskVirtualBytes = 0;
  int64_t sparseDiskActualBytes = 0;
  std::vector<std::string> sparseDiskNames;
  int64_t mountedRAMDiskCount = 0;
  int64_t ramDiskTotalBytes = 0;
  std::vector<std::string> ramDiskNames;
  int64_t frozenAppCount = 0;
  std::vector<int32_t> frozenPIDs;
  int64_t reclaimedFromFrozenBytes = 0;

  bool isSwapActive() const;
  bool isNorvikVirtualExpansionActive() const;
  bool isAnyVirtualMemoryActive() const;
  // Within 0...100; 0 without a total.
  double physicalUsedPercent() const;
  double swapUsedPercent() const;
  int64_t totalNorvikVirtualCapacityBytes() const;
  int64_t totalVirtualAllocatedBytes() const;
  // A RAM disk counts as fully used.
  int64_t totalVirtualUsedBytes() const;
  double virtualUsedPercent() const;
  int64_t totalEffectiveMemoryCapacityBytes() const;
  int64_t totalEffectiveUsedBytes() const;

  // "Pool 2.00 GB + Swap 512.0 MB"; "Swap 0 B / 1.00 GB" for idle swap alone; empty with nothing.
  std::string compactBadgeText() const;
  // "<used> / <allocated>", or "0 B" with nothing allocated.
  std::string virtualSpaceUsageText() const;
  // A few characters: "150G", "2.5G", "400M", or the allocation ("8.0G", "12G") when nothing is used.
  std::string compactVirtualUsedToken() const;

  friend bool operator==(const TarnVirtualMemorySummary&, const TarnVirtualMemorySummary&) = default;
};

}  // namespace tarn
