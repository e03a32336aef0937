/*
 * Checks the arithmetic and the text that a memory summary derives from plain byte counts. A
 * shared builder fixes physical memory at 8 of 16 billion bytes and varies swap, and the tests
 * then fill in pool, sparse disk and RAM disk fields as needed. The expected values pin down what
 * counts as capacity, what counts as used, and how zero totals, overfull totals and overflow come
 * out.
 */
#include "TarnKit/System/TarnVirtualMemorySummary.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tarn {
namespace {

// Pool, sparse disk and RAM disk fields keep their defaults, which count as inactive, so a test
// sets just the parts it needs.
TarnVirtualMemorySummary summary(int64_t swapTotal, int64_t swapUsed) {
  TarnVirtualMemorySummary value;
  value.physicalTotalBytes = 16'000'000'000;
  value.physicalUsedBytes = 8'000'000'000;
  value.swapTotalBytes = swapTotal;
  value.swapUsedBytes = swapUsed;
  value.pressureLevel = "normal";
  return value;
}

TEST(TarnVirtualMemorySummaryTests, DerivesTotalsAndClampedPercentages) {
  auto value = summary(4'000'000'000, 1'000'000'000);
  value.activeDiskPoolCount = 1;
  value.diskPoolVirtualBytes = 10'000'000'000;
  value.diskPoolActualDiskBytes = 2'000'000'000;
  value.mountedSparseDiskCount = 1;
  value.sparseDiskVirtualBytes = 5'000'000'000;
  value.sparseDiskActualBytes = 1'000'000'000;
  value.mountedRAMDiskCount = 1;
  value.ramDiskTotalBytes = 1'000'000'000;
  EXPECT_TRUE(value.isSwapActive());
  EXPECT_TRUE(value.isNorvikVirtualExpansionActive());
  EXPECT_TRUE(value.isAnyVirtualMemoryActive());
  EXPECT_DOUBLE_EQ(value.physicalUsedPercent(), 50);
  EXPECT_DOUBLE_EQ(value.swapUsedPercent(), 25);
  // Capacity adds the virtual sizes, not the bytes on disk: 10 + 5 + 1 = 16 billion. Swap joins
  // only in the next total, 16 + 4 = 20 billion.
  EXPECT_EQ(value.totalNorvikVirtualCapacityBytes(), 16'000'000'000);
  EXPECT_EQ(value.totalVirtualAllocatedBytes(), 20'000'000'000);
  // A RAM disk counts as used in full, while pools and sparse disks count their actual bytes: 2 +
  // 1 + 1, plus 1 billion of used swap, makes 5 billion, or 25 percent of 20 billion.
  EXPECT_EQ(value.totalVirtualUsedBytes(), 5'000'000'000);
  EXPECT_DOUBLE_EQ(value.virtualUsedPercent(), 25);
  // The effective figures add physical memory to the virtual ones: 16 + 20 = 36 billion of
  // capacity and 8 + 5 = 13 billion used.
  EXPECT_EQ(value.totalEffectiveMemoryCapacityBytes(), 36'000'000'000);
  EXPECT_EQ(value.totalEffectiveUsedBytes(), 13'000'000'000);

  auto over = summary(0, 0);
  // 20 of 16 billion would be 125 percent, so the result is held at 100. The zero totals below
  // must give 0 instead of a division by zero.
  over.physicalUsedBytes = 20'000'000'000;
  EXPECT_DOUBLE_EQ(over.physicalUsedPercent(), 100);
  EXPECT_FALSE(over.isSwapActive());
  EXPECT_FALSE(over.isAnyVirtualMemoryActive());
  EXPECT_DOUBLE_EQ(over.swapUsedPercent(), 0);
  EXPECT_DOUBLE_EQ(over.virtualUsedPercent(), 0);
  over.physicalTotalBytes = 0;
  EXPECT_DOUBLE_EQ(over.physicalUsedPercent(), 0);

  // Used swap above the reported total still counts as allocated.
  EXPECT_EQ(summary(100, 300).totalVirtualAllocatedBytes(), 300);
  auto huge = summary(0, 0);
  huge.diskPoolVirtualBytes = std::numeric_limits<int64_t>::max();
  huge.ramDiskTotalBytes = 5;
  // The sum stops at the largest int64_t, since adding 5 to it would be signed overflow.
  EXPECT_EQ(huge.totalNorvikVirtualCapacityBytes(), std::numeric_limits<int64_t>::max());
}

// Swap is shown in two ways. Alone it appears as used and total even when idle; beside another
// part it shows only its used bytes and is dropped when nothing is used. The other parts show
// their virtual size, and units are decimal, so 1'000'000'000 bytes read as 1.00 GB.
TEST(TarnVirtualMemorySummaryTests, BadgeTextNamesEachPartInOrder) {
  struct Case {
    const char* what;
    TarnVirtualMemorySummary value;
    std::string text;
  };
  auto pool = summary(1'000'000'000, 0);
  pool.activeDiskPoolCount = 1;
  pool.diskPoolVirtualBytes = 2'000'000'000;
  auto poolAndSwap = summary(1'000'000'000, 512'000'000);
  poolAndSwap.activeDiskPoolCount = 1;
  poolAndSwap.diskPoolVirtualBytes = 2'000'000'000;
  auto everything = poolAndSwap;
  everything.mountedSparseDiskCount = 2;
  everything.sparseDiskVirtualBytes = 3'000'000'000;
  everything.mountedRAMDiskCount = 1;
  everything.ramDiskTotalBytes = 512'000'000;
  const std::vector<Case> cases = {
      {"nothing", summary(0, 0), ""},
      {"idle swap alone", summary(1'000'000'000, 0), "Swap 0 B / 1.00 GB"},
      {"a pool and idle swap", pool, "Pool 2.00 GB"},
      {"a pool and swap in use", poolAndSwap, "Pool 2.00 GB + Swap 512.0 MB"},
      {"every part", everything, "Pool 2.00 GB + vDisk 3.00 GB + RAMDisk 512.0 MB + Swap 512.0 MB"},
  };
  for (const auto& row : cases) EXPECT_EQ(row.value.compactBadgeText(), row.text) << row.what;
}

// The token shows used bytes, but falls back to the total when nothing is used, so 0 of 8 billion
// gives 8.0G. Small gigabyte values keep one decimal and larger ones drop it, as 8.0G and 12G
// show. The usage text always starts with the used bytes and leaves out the total when there is
// none.
TEST(TarnVirtualMemorySummaryTests, UsageTextAndUsedToken) {
  struct Case {
    int64_t swapTotal;
    int64_t swapUsed;
    std::string token;
    std::string usage;
  };
  const std::vector<Case> cases = {
      {200'000'000'000, 150'000'000'000, "150G", "150.00 GB / 200.00 GB"},
      {4'000'000'000, 2'500'000'000, "2.5G", "2.50 GB / 4.00 GB"},
      {4'000'000'000, 400'000'000, "400M", "400.0 MB / 4.00 GB"},
      {8'000'000'000, 0, "8.0G", "0 B / 8.00 GB"},
      {12'000'000'000, 0, "12G", "0 B / 12.00 GB"},
      {0, 0, "0G", "0 B"},
  };
  for (const auto& row : cases) {
    const auto value = summary(row.swapTotal, row.swapUsed);
    EXPECT_EQ(value.compactVirtualUsedToken(), row.token) << row.swapUsed;
    EXPECT_EQ(value.virtualSpaceUsageText(), row.usage) << row.swapUsed;
  }
}

}  // namespace
}  // namespace tarn
