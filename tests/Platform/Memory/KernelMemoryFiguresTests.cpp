/*
 * Checks how memory, swap and pressure figures are worked out from text in the layout of the
 * kernel's proc files, and what a volume reports about its room. The first tests hand strings
 * straight to the parsing methods. The fixture tests write such text below a temporary root and go
 * through read, which also consults sys/block there to judge whether swap is encrypted. The last
 * two use the real proc files and file system, so they assert relations between figures instead of
 * exact values.
 */
#include "Platform/Memory/KernelMemoryFigures.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Memory/VolumeCapacity.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::TemporaryDirectory;

constexpr std::string_view meminfo =
    "MemTotal:       16000000 kB\n"
    "MemFree:         2000000 kB\n"
    "MemAvailable:    6000000 kB\n"
    "Buffers:          500000 kB\n"
    "Cached:          3000000 kB\n"
    "Zswap:            250000 kB\n"
    "HugePages_Total:       0\n";

constexpr std::string_view swapsHeader = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";

TEST(KernelMemoryFiguresTests, ReadsPhysicalMemoryFromMeminfo) {
  KernelMemoryFigures figures;
  figures.takeMeminfo(meminfo);
  EXPECT_EQ(figures.physicalTotalBytes, 16'000'000LL * 1024);
  // Used memory is the total less MemAvailable: 16,000,000 - 6,000,000 = 10,000,000 kB. Going by
  // MemFree would give 14,000,000 and count reclaimable cache as used.
  EXPECT_EQ(figures.physicalUsedBytes, 10'000'000LL * 1024);
  EXPECT_EQ(figures.compressedBytes, 250'000LL * 1024);

  KernelMemoryFigures older;  // no MemAvailable, no zswap
  // Without MemAvailable the free, buffer and cached amounts are summed in its place: 1000 - (100
  // + 50 + 250) = 600 kB used.
  older.takeMeminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n");
  EXPECT_EQ(older.physicalUsedBytes, 600 * 1024);
  EXPECT_EQ(older.compressedBytes, 0);

  KernelMemoryFigures odd;  // more available than total stays within 0...total
  // The plain difference would be 1000 - 5000 = -4000, which is held at 0. The line without a
  // colon and the negative MemFree must not disturb the other figures.
  odd.takeMeminfo("MemTotal: 1000 kB\nMemAvailable: 5000 kB\nbroken line\nMemFree: -3 kB\n");
  EXPECT_EQ(odd.physicalTotalBytes, 1000 * 1024);
  EXPECT_EQ(odd.physicalUsedBytes, 0);

  KernelMemoryFigures none;
  none.takeMeminfo("garbage");
  EXPECT_EQ(none, KernelMemoryFigures{});
}

TEST(KernelMemoryFiguresTests, SumsSwapAreas) {
  KernelMemoryFigures figures;
  // The kernel writes a space in a swap path as the octal escape \040, so the returned name must
  // be decoded before it can match a real path. The header and the line with too few columns add
  // neither a name nor a size.
  const auto names = figures.takeSwaps(std::string(swapsHeader) +
                                       "/swap\\040file                             file\t\t2097148\t\t1024\t\t-2\n"
                                       "/dev/dm-1                               partition\t1000\t\t0\t\t-3\n"
                                       "short line\n");
  EXPECT_EQ(figures.swapTotalBytes, (2097148LL + 1000) * 1024);
  EXPECT_EQ(figures.swapUsedBytes, 1024LL * 1024);
  EXPECT_EQ(names, (std::vector<std::string>{"/swap file", "/dev/dm-1"}));
}

TEST(KernelMemoryFiguresTests, MapsPressureStallInformationToAWord) {
  struct Case {
    std::string text;
    std::string level;
  };
  // The short avg10 average decides: 9.99 is still normal although avg60 stands at 50, while 10.00
  // gives a warning. Values that are not finite, and empty text, fall back to normal.
  const std::vector<Case> cases = {
      {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", "normal"},
      {"some avg10=9.99 avg60=50.00 avg300=0.00 total=0\nfull avg10=9.99 avg60=0.00 avg300=0.00 total=0\n", "normal"},
      {"some avg10=10.00 avg60=0.00 avg300=0.00 total=5\nfull avg10=2.00 avg60=0.00 avg300=0.00 total=1\n", "warning"},
      {"some avg10=35.10 avg60=0.00 avg300=0.00 total=5\nfull avg10=12.50 avg60=0.00 avg300=0.00 total=1\n", "critical"},
      {"some avg10=nan\nfull avg10=inf\n", "normal"},
      {"", "normal"},
  };
  for (const auto& row : cases)
    EXPECT_EQ(KernelMemoryFigures::pressureLevelFromStallInformation(row.text), row.level) << row.text;
}

class KernelMemoryFixtureTests : public ::testing::Test {
 protected:
  TemporaryDirectory root;
};

TEST_F(KernelMemoryFixtureTests, SwapIsEncryptedOnlyWithoutSwapOrInRamOrOnDmCrypt) {
  root.write("sys/block/dm-0/dm/uuid", "CRYPT-LUKS2-abc-cryptswap\n");
  root.write("sys/block/dm-0/dm/name", "cryptswap\n");
  root.write("sys/block/dm-1/dm/uuid", "LVM-xyz\n");
  root.write("sys/block/dm-1/dm/name", "vg-swap\n");
  struct Case {
    std::vector<std::string> areas;
    bool encrypted;
  };
  // One area that is neither zram nor dm-crypt makes the whole answer false. A /dev/mapper path is
  // matched through dm/name: cryptswap leads to dm-0, whose uuid starts with CRYPT, vg-swap leads
  // to dm-1 with an LVM uuid, and an unknown name counts as not encrypted.
  const std::vector<Case> cases = {
      {{}, true},
      {{"/dev/zram0"}, true},
      {{"/dev/dm-0"}, true},
      {{"/dev/mapper/cryptswap", "/dev/zram0"}, true},
      {{"/dev/dm-1"}, false},
      {{"/dev/mapper/vg-swap"}, false},
      {{"/dev/mapper/unknown"}, false},
      {{"/dev/dm-0", "/swapfile"}, false},
      {{"/dev/sda2"}, false},
  };
  for (const auto& row : cases) {
    std::string swaps(swapsHeader);
    for (const auto& area : row.areas) swaps += area + " partition 1000 10 -2\n";
    root.write("proc/swaps", swaps);
    EXPECT_EQ(KernelMemoryFigures::read(root.path()).swapEncrypted, row.encrypted) << swaps;
  }
}

TEST_F(KernelMemoryFixtureTests, MissingFilesLeaveTheDefaults) {
  // This has to run before the writes below, while the root is still empty.
  EXPECT_EQ(KernelMemoryFigures::read(root.path()), KernelMemoryFigures{});
  root.write("proc/meminfo", meminfo);
  root.write("proc/swaps", std::string(swapsHeader) + "/swapfile file 4000 1000 -2\n");
  // A "some" value of 20.00 is enough for a warning even when "full" is 0.
  root.write("proc/pressure/memory", "some avg10=20.00 avg60=0 avg300=0 total=0\nfull avg10=0.00 avg60=0 avg300=0 total=0\n");
  const auto figures = KernelMemoryFigures::read(root.path());
  EXPECT_EQ(figures.physicalUsedBytes, 10'000'000LL * 1024);
  EXPECT_EQ(figures.swapTotalBytes, 4000 * 1024);
  EXPECT_EQ(figures.swapUsedBytes, 1000 * 1024);
  EXPECT_FALSE(figures.swapEncrypted);
  EXPECT_EQ(figures.pressureLevel, "warning");
}

TEST(KernelMemoryRealSystemTests, ReadsThisMachinesProc) {
  const auto figures = KernelMemoryFigures::read();
  EXPECT_GT(figures.physicalTotalBytes, 0);
  EXPECT_GT(figures.physicalUsedBytes, 0);
  EXPECT_LE(figures.physicalUsedBytes, figures.physicalTotalBytes);
  // Both sides are 0 on a machine without swap, so equality has to pass.
  EXPECT_GE(figures.swapTotalBytes, figures.swapUsedBytes);
  EXPECT_TRUE(figures.pressureLevel == "normal" || figures.pressureLevel == "warning" ||
              figures.pressureLevel == "critical");
}

TEST(VolumeCapacityTests, ReportsTheFileSystemOfAPathAndNothingForAMissingOne) {
  TemporaryDirectory folder;
  const auto capacity = VolumeCapacity::of(folder.path());
  ASSERT_TRUE(capacity);
  EXPECT_GT(capacity->totalBytes, 0);
  EXPECT_LE(capacity->availableBytes, capacity->totalBytes);
  EXPECT_FALSE(VolumeCapacity::of(folder.file("missing")));
}

}  // namespace
}  // namespace platform
