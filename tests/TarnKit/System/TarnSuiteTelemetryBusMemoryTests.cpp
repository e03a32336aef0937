// The memory summary as the bus reads it: kernel figures from fixture /proc trees, the memory
// application's status while fresh, and the sparse-bundle scan otherwise.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Memory/KernelMemoryFigures.h"
#include "Platform/Notifications/Distributed/FakeDistributedNotificationCenter.h"
#include "TarnKit/System/TarnSuiteTelemetryBus.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using platform::Date;
using test::sampleTime;

// The header is written even when there are no swap rows, so a machine without swap is a file
// holding this line alone.
constexpr std::string_view swapsHeader = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";

// Members are built in declaration order, and the order matters: the telemetry path comes from the
// temporary directory, and the bus needs the path, the centre and the system root. The bus is
// given the address of the centre, which is declared earlier and therefore outlives it.
class TarnSuiteTelemetryBusMemoryTests : public ::testing::Test {
 protected:
  strevio::test::ScopedHome home;
  strevio::test::TemporaryDirectory system;
  platform::FakeDistributedNotificationCenter center;
  std::string telemetry = system.file("Telemetry");
  // The third argument is the root under which proc and Volumes are looked up, so the tests see
  // fixture trees instead of the real machine.
  TarnSuiteTelemetryBus bus{telemetry, &center, system.path()};

  // Without a pressure text nothing is written, and a pressure file from an earlier call stays in
  // place; a caller that needs it absent must remove it first.
  void writeKernel(std::string_view swaps, std::optional<std::string_view> pressure) {
    // These figures are in units of 1024 bytes. Total is 16000000 * 1024 = 16384000000, and used
    // is total minus available, 12000000 * 1024 = 12288000000. MemFree is deliberately different
    // from MemAvailable, so taking the wrong line would show.
    system.write("proc/meminfo", "MemTotal: 16000000 kB\nMemFree: 1000000 kB\nMemAvailable: 4000000 kB\nZswap: 1000 kB\n");
    system.write("proc/swaps", std::string(swapsHeader) + std::string(swaps));
    if (pressure) system.write("proc/pressure/memory", *pressure);
  }

  // Its physical, swap and pressure figures differ from those in writeKernel, so a test can tell
  // which source a summary value came from. The sender and time are parameters because they decide
  // whether the status is used.
  NorvikLiveStatus status(Date stamp, int32_t pid) {
    return NorvikLiveStatus(stamp, pid, 32'000'000'000, 20'000'000'000, 3'000'000'000, 62.5, 1'000'000, 500'000, 2,
                            true, "warning", 80, 1, 10'000'000'000, 4'000'000'000, {"Fast"}, 1, 5'000'000'000,
                            1'000'000'000, {"Work"}, 1, 2'000'000'000, {"Scratch"}, 2, {101, 102}, 700'000'000);
  }
};

TEST_F(TarnSuiteTelemetryBusMemoryTests, KernelFiguresOfFixtureTrees) {
  struct Case {
    const char* what;
    std::string swaps;
    std::optional<std::string> pressure;
    int64_t swapTotal;
    int64_t swapUsed;
    bool encrypted;
    std::string level;
    std::string badge;
  };
  // Swap sizes are also in 1024-byte units, but the badge uses decimal ones: 10 * 1024 = 10240
  // bytes reads 10.2 KB, and 7500000 * 1024 = 7680000000 reads 7.68 GB. A swap file counts as
  // unencrypted, while zram, or no swap at all, counts as encrypted.
  const std::vector<Case> cases = {
      {"low swap", "/swapfile file 1000000 10 -2\n",
       "some avg10=0.50 avg60=0 avg300=0 total=1\nfull avg10=0.00 avg60=0 avg300=0 total=0\n", 1'024'000'000,
       10'240, false, "normal", "Swap 10.2 KB"},
      {"high swap", "/dev/zram0 partition 8000000 7500000 100\n",
       "some avg10=60.00 avg60=0 avg300=0 total=1\nfull avg10=25.00 avg60=0 avg300=0 total=0\n", 8'192'000'000,
       7'680'000'000, true, "critical", "Swap 7.68 GB"},
      {"no swap, pressure absent", "", std::nullopt, 0, 0, true, "normal", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // The last row writes no pressure file, so without this removal it would still read the
    // critical figures of the row before it.
    platform::FileIO::removeFile(system.file("proc/pressure/memory"));
    writeKernel(row.swaps, row.pressure);
    const auto value = bus.readVirtualMemorySummary(sampleTime());
    EXPECT_EQ(value.physicalTotalBytes, 16'384'000'000);
    EXPECT_EQ(value.physicalUsedBytes, 12'288'000'000);
    EXPECT_EQ(value.compressedBytes, 1'024'000);
    EXPECT_EQ(value.swapTotalBytes, row.swapTotal);
    EXPECT_EQ(value.swapUsedBytes, row.swapUsed);
    EXPECT_EQ(value.swapEncrypted, row.encrypted);
    EXPECT_EQ(value.pressureLevel, row.level);
    EXPECT_FALSE(value.isNorvikRunning);
    // The count stays 0 even with a swap file listed by the kernel; it is filled in when a fresh
    // status supplies it.
    EXPECT_EQ(value.swapFileCount, 0);
    EXPECT_EQ(value.compactBadgeText(), row.badge);
  }
}

// With neither kernel files nor a status, the sizes stay at their defaults, but encryption and
// pressure level still get definite values.
TEST_F(TarnSuiteTelemetryBusMemoryTests, AnEmptySystemRootGivesTheDefaults) {
  TarnVirtualMemorySummary expected;
  expected.swapEncrypted = true;
  expected.pressureLevel = "normal";
  EXPECT_EQ(bus.readVirtualMemorySummary(sampleTime()), expected);
}

TEST_F(TarnSuiteTelemetryBusMemoryTests, AFreshStatusSuppliesTheFiguresUntilItIsStaleOrItsWriterGone) {
  writeKernel("/swapfile file 1000 500 -2\n", std::nullopt);
  const int32_t own = static_cast<int32_t>(::getpid());
  // An age of exactly 18 seconds is still fresh, and this process serves as the living writer.
  bus.publishNorvikStatus(status(sampleTime().addingTimeInterval(-18), own), false);
  auto value = bus.readVirtualMemorySummary(sampleTime());
  EXPECT_TRUE(value.isNorvikRunning);
  EXPECT_EQ(value.physicalTotalBytes, 32'000'000'000);
  EXPECT_EQ(value.physicalUsedBytes, 20'000'000'000);
  EXPECT_EQ(value.compressedBytes, 3'000'000'000);
  EXPECT_EQ(value.swapTotalBytes, 1'024'000);  // the kernel reports more than the status
  // Total and used swap both come out as the larger source: the kernel's 500 * 1024 = 512000 beats
  // the status figure of 500000.
  EXPECT_EQ(value.swapUsedBytes, 512'000);
  EXPECT_EQ(value.swapFileCount, 2);
  EXPECT_TRUE(value.swapEncrypted);
  EXPECT_EQ(value.pressureLevel, "warning");
  EXPECT_EQ(value.diskPoolNames, std::vector<std::string>{"Fast"});
  EXPECT_EQ(value.sparseDiskNames, std::vector<std::string>{"Work"});
  EXPECT_EQ(value.ramDiskNames, std::vector<std::string>{"Scratch"});
  EXPECT_EQ(value.frozenPIDs, (std::vector<int32_t>{101, 102}));
  EXPECT_EQ(value.reclaimedFromFrozenBytes, 700'000'000);
  // The parts follow a fixed order, with two decimals for GB and one for KB.
  EXPECT_EQ(value.compactBadgeText(), "Pool 10.00 GB + vDisk 5.00 GB + RAMDisk 2.00 GB + Swap 512.0 KB");

  // Now the status reports more swap than the kernel, 9000000 against 1024000, so the status
  // figures must win.
  auto more = status(sampleTime(), own);
  more.swapTotalBytes = 9'000'000;
  more.swapUsedBytes = 7'000'000;
  more.physicalTotalBytes = 0;
  bus.publishNorvikStatus(more, false);
  value = bus.readVirtualMemorySummary(sampleTime());
  EXPECT_EQ(value.swapTotalBytes, 9'000'000);
  EXPECT_EQ(value.swapUsedBytes, 7'000'000);
  EXPECT_EQ(value.physicalTotalBytes, 16'384'000'000);  // a status total of 0 leaves the kernel's

  // The child leaves through _exit so that it does not run the parent's exit handlers or flush its
  // copied buffers. It must also be waited for, because an unreaped child keeps its process
  // identifier and would still look alive.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // One status is too old but has a living writer, the other is current but its writer has exited.
  // Either reason alone must discard the whole status, including the pools, disks and frozen
  // processes.
  for (const auto& stale : {status(sampleTime().addingTimeInterval(-18.5), own), status(sampleTime(), child)}) {
    bus.publishNorvikStatus(stale, false);
    value = bus.readVirtualMemorySummary(sampleTime());
    EXPECT_FALSE(value.isNorvikRunning);
    EXPECT_EQ(value.physicalTotalBytes, 16'384'000'000);
    EXPECT_EQ(value.activeDiskPoolCount, 0);
    EXPECT_TRUE(value.diskPoolNames.empty());
    EXPECT_EQ(value.mountedRAMDiskCount, 0);
    EXPECT_EQ(value.frozenAppCount, 0);
    EXPECT_TRUE(value.frozenPIDs.empty());
    EXPECT_EQ(value.mountedSparseDiskCount, 0);
  }
}

TEST_F(TarnSuiteTelemetryBusMemoryTests, ScansPoolFoldersForMountedSparseBundlesOncePerName) {
  // The string is built straight from the getenv result, so the variable has to be set; the
  // fixture's scoped home must exist before this line.
  const std::string dataHome = std::getenv("XDG_DATA_HOME");
  const std::string pools = TarnSuiteTelemetryBus::cachesDirectory() + "/Norvik/Pools";
  const std::string custom = system.file("CustomPools");
  platform::FileIO::createDirectories(pools + "/Work.sparsebundle");
  // Offline has no volume, and Offline2 below shows that a matching prefix is not enough. The
  // hidden bundle and the nested one do have volumes but are still left out, so the scan skips dot
  // names and does not descend into subfolders.
  platform::FileIO::createDirectories(pools + "/Offline.SparseBundle");
  platform::FileIO::createDirectories(pools + "/.Hidden.sparsebundle");
  platform::FileIO::createDirectories(pools + "/Nested/Deep.sparsebundle");
  platform::FileIO::createDirectories(custom + "/Work.sparsebundle");
  platform::FileIO::createDirectories(custom + "/Offline.sparsebundle");
  platform::FileIO::createDirectories(custom + "/Extra.sparsebundle");
  for (const char* volume : {"Work", "Extra", "Offline2", "Deep", ".Hidden"})
    platform::FileIO::createDirectories(system.file(std::string("Volumes/") + volume));

  struct Case {
    const char* what;
    std::optional<std::string> config;
    std::vector<std::string> names;
  };
  // The custom folder adds to the standard one: Work is in both and is listed once, Extra comes
  // after it. Blanks and the line break around the path are trimmed, and a configuration that
  // cannot be used leaves the standard folder in effect.
  const std::vector<Case> cases = {
      {"no configuration", std::nullopt, {"Work"}},
      {"a custom folder", "{\"customPoolDirectory\": \"  " + custom + "\\n\"}", {"Work", "Extra"}},
      {"a blank custom folder", "{\"customPoolDirectory\": \"   \"}", {"Work"}},
      {"not text", "{\"customPoolDirectory\": 5}", {"Work"}},
      {"not an object", "[\"" + custom + "\"]", {"Work"}},
      {"not JSON", "{", {"Work"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    platform::FileIO::removeFile(dataHome + "/Norvik/config.json");
    if (row.config) {
      platform::FileIO::createDirectories(dataHome + "/Norvik");
      platform::FileIO::writeFileAtomically(dataHome + "/Norvik/config.json", *row.config);
    }
    const auto value = bus.readVirtualMemorySummary(sampleTime());
    EXPECT_EQ(value.sparseDiskNames, row.names);
    EXPECT_EQ(value.mountedSparseDiskCount, static_cast<int64_t>(row.names.size()));
    // The bundles here are empty directories, yet a virtual size above 0 is still expected for
    // them.
    EXPECT_GT(value.sparseDiskVirtualBytes, 0);
    EXPECT_LE(value.sparseDiskActualBytes, value.sparseDiskVirtualBytes);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(value.compactBadgeText().rfind("vDisk ", 0), 0u);
  }
}

TEST(TarnSuiteTelemetryBusRealMemoryTests, ReadsThisMachine) {
  strevio::test::ScopedHome home;
  strevio::test::TemporaryDirectory folder;
  platform::FakeDistributedNotificationCenter center;
  // No system root is passed, so the bus reads the real kernel files. The scoped home and fresh
  // telemetry folder keep the user's own pools and status out of the result.
  TarnSuiteTelemetryBus bus(folder.file("Telemetry"), &center);
  const auto value = bus.readVirtualMemorySummary(Date::now());
  const auto kernel = platform::KernelMemoryFigures::read();
  EXPECT_FALSE(value.isNorvikRunning);
  // Only the total is compared exactly with the second reading; used memory can change between the
  // two, so it is checked by range.
  EXPECT_EQ(value.physicalTotalBytes, kernel.physicalTotalBytes);
  EXPECT_GT(value.physicalTotalBytes, 0);
  EXPECT_GT(value.physicalUsedPercent(), 0);
  EXPECT_LE(value.physicalUsedPercent(), 100);
  EXPECT_TRUE(value.pressureLevel == "normal" || value.pressureLevel == "warning" || value.pressureLevel == "critical");
  EXPECT_EQ(value.mountedSparseDiskCount, 0);
}

}  // namespace
}  // namespace tarn
