#pragma once
// The live status of the suite's memory application: physical memory, swap, disk pools, sparse and
// RAM disks, frozen applications and the current offload run. Every field is stored as given; decoding
// is strict, and a broken offload progress fails the whole status.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/System/NorvikOffloadLiveProgress.h"

namespace tarn {

struct NorvikLiveStatus {
  platform::Date timestamp;
  int32_t senderPID = 0;
  int64_t physicalTotalBytes = 0;
  int64_t physicalUsedBytes = 0;
  int64_t compressedBytes = 0;
  double usedPercent = 0;
  int64_t swapTotalBytes = 0;
  int64_t swapUsedBytes = 0;
  int64_t swapFileCount = 0;
  bool swapEncrypted = false;
  std::string pressureLevel;
  int64_t healthScore = 0;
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
  std::optional<NorvikOffloadLiveProgress> offloadProgress;

  // Stored as decoded, without the constructor's limits.
  NorvikLiveStatus() = default;
  NorvikLiveStatus(platform::Date timestamp, int32_t senderPID, int64_t physicalTotalBytes, int64_t physicalUsedBytes,
                   int64_t compressedBytes, double usedPercent, int64_t swapTotalBytes, int64_t swapUsedBytes,
                   int64_t swapFileCount, bool swapEncrypted, std::string pressureLevel, int64_t healthScore,
                   int64_t activeDiskPoolCount, int64_t diskPoolVirtualBytes, int64_t diskPoolActualDiskBytes,
                   std::vector<std::string> diskPoolNames, int64_t mountedSparseDiskCount,
                   int64_t sparseDiskVirtualBytes, int64_t sparseDiskActualBytes,
                   std::vector<std::string> sparseDiskNames, int64_t mountedRAMDiskCount, int64_t ramDiskTotalBytes,
                   std::vector<std::string> ramDiskNames, int64_t frozenAppCount, std::vector<int32_t> frozenPIDs,
                   int64_t reclaimedFromFrozenBytes,
                   std::optional<NorvikOffloadLiveProgress> offloadProgress = std::nullopt);

  // Any disk pool, sparse disk or RAM disk counted; byte figures play no part.
  bool hasVirtualDiskExpansion() const;
  // Pools plus sparse disks (RAM disks not counted), saturating at the 64-bit limits.
  int64_t totalVirtualPoolCapacityBytes() const;
  int64_t totalVirtualDiskActualBytes() const;

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static NorvikLiveStatus fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<NorvikLiveStatus> decode(std::string_view text);

  // At most maxAgeSeconds from now, either way, and written by a live process (TarnLiveRecordFreshness).
  bool isFresh(platform::Date now, double maxAgeSeconds) const;

  friend bool operator==(const NorvikLiveStatus&, const NorvikLiveStatus&) = default;
};

}  // namespace tarn
