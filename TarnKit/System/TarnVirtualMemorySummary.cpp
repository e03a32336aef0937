/*
 * Derives totals, percentages and short display texts from the summary's plain fields. Nothing is
 * cached, so a result always follows the current field values. The totals build on each other:
 * disk capacity feeds the virtual allocation, which feeds the effective capacity, while usage is
 * summed along a parallel path.
 */
#include "TarnKit/System/TarnVirtualMemorySummary.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "TarnKit/Utilities/TarnByteFormatter.h"

namespace tarn {

namespace {

// Two addends can overflow only when they have the same sign, so the sign of b alone tells which
// limit to return.
int64_t add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// A zero or negative whole gives 0 instead of a division by it, and a part above the whole is cut
// off: 3 of 2 gives 100, not 150.
double percent(int64_t part, int64_t whole) {
  if (whole <= 0) return 0;
  return std::clamp(static_cast<double>(part) / static_cast<double>(whole) * 100, 0.0, 100.0);
}

}  // namespace

bool TarnVirtualMemorySummary::isSwapActive() const { return swapUsedBytes > 0 || swapTotalBytes > 0; }

bool TarnVirtualMemorySummary::isNorvikVirtualExpansionActive() const {
  return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

// Idle swap, with a total but nothing used, does not count here, although isSwapActive() accepts
// it.
bool TarnVirtualMemorySummary::isAnyVirtualMemoryActive() const {
  return isNorvikVirtualExpansionActive() || swapUsedBytes > 0;
}

double TarnVirtualMemorySummary::physicalUsedPercent() const { return percent(physicalUsedBytes, physicalTotalBytes); }

double TarnVirtualMemorySummary::swapUsedPercent() const { return percent(swapUsedBytes, swapTotalBytes); }

int64_t TarnVirtualMemorySummary::totalNorvikVirtualCapacityBytes() const {
  return add(add(diskPoolVirtualBytes, sparseDiskVirtualBytes), ramDiskTotalBytes);
}

int64_t TarnVirtualMemorySummary::totalVirtualAllocatedBytes() const {
  // Taking the larger swap figure keeps used swap inside the allocation even when the reported
  // total is lower: a total of 0 with 5 used adds 5.
  return add(totalNorvikVirtualCapacityBytes(), std::max(swapTotalBytes, swapUsedBytes));
}

int64_t TarnVirtualMemorySummary::totalVirtualUsedBytes() const {
  return add(add(add(swapUsedBytes, diskPoolActualDiskBytes), sparseDiskActualBytes), ramDiskTotalBytes);
}

double TarnVirtualMemorySummary::virtualUsedPercent() const {
  return percent(totalVirtualUsedBytes(), totalVirtualAllocatedBytes());
}

int64_t TarnVirtualMemorySummary::totalEffectiveMemoryCapacityBytes() const {
  return add(physicalTotalBytes, totalVirtualAllocatedBytes());
}

int64_t TarnVirtualMemorySummary::totalEffectiveUsedBytes() const {
  return add(physicalUsedBytes, totalVirtualUsedBytes());
}

std::string TarnVirtualMemorySummary::compactBadgeText() const {
  std::vector<std::string> parts;
  if (activeDiskPoolCount >= 1) parts.push_back("Pool " + TarnByteFormatter::format(diskPoolVirtualBytes));
  if (mountedSparseDiskCount >= 1) parts.push_back("vDisk " + TarnByteFormatter::format(sparseDiskVirtualBytes));
  if (mountedRAMDiskCount >= 1) parts.push_back("RAMDisk " + TarnByteFormatter::format(ramDiskTotalBytes));
  if (swapUsedBytes >= 1) {
    parts.push_back("Swap " + TarnByteFormatter::format(swapUsedBytes));
  } else if (swapTotalBytes >= 1 && parts.empty()) {
    parts.push_back("Swap 0 B / " + TarnByteFormatter::format(swapTotalBytes));
  }
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += " + ";
    text += part;
  }
  return text;
}

std::string TarnVirtualMemorySummary::virtualSpaceUsageText() const {
  const int64_t allocated = totalVirtualAllocatedBytes();
  if (allocated < 1) return "0 B";
  return TarnByteFormatter::format(totalVirtualUsedBytes()) + " / " + TarnByteFormatter::format(allocated);
}

std::string TarnVirtualMemorySummary::compactVirtualUsedToken() const {
  const int64_t used = totalVirtualUsedBytes();
  if (used > 0) {
    const double gigabytes = static_cast<double>(used) / 1e9;
    if (gigabytes >= 100) return fmt::format("{:.0f}G", gigabytes);
    if (gigabytes >= 1) return fmt::format("{:.1f}G", gigabytes);
    // The unit is chosen before rounding, so 999,999,999 bytes is still below 1 gigabyte and
    // prints as 1000M. Units are decimal.
    return fmt::format("{:.0f}M", static_cast<double>(used) / 1e6);
  }
  const int64_t allocated = totalVirtualAllocatedBytes();
  if (allocated < 1) return "0G";
  const double gigabytes = static_cast<double>(allocated) / 1e9;
  // The decimal is dropped from 10 here, not from 100 as for used bytes: 12.4e9 allocated reads
  // 12G, but 12.4e9 used reads 12.4G.
  return gigabytes >= 10 ? fmt::format("{:.0f}G", gigabytes) : fmt::format("{:.1f}G", gigabytes);
}

}  // namespace tarn
