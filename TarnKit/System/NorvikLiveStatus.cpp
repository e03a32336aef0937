/*
 * Carries a snapshot of memory, swap and virtual disks to and from JSON, and derives a few disk
 * figures from it. An offload run is nested as its own record: toJson and fromJson hand that part
 * to NorvikOffloadLiveProgress, so its keys are defined there and not here. The derived figures
 * are computed on each call and are not written to the JSON. A new field has to be added to the
 * constructor, toJson and fromJson together, under the same key on both sides.
 */
#include "TarnKit/System/NorvikLiveStatus.h"

#include <limits>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"
#include "TarnKit/System/TarnLiveRecordFreshness.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// Arguments are positional and many neighbours share the type int64_t, so two swapped byte figures
// still compile. Nothing is cross-checked: usedPercent is not recomputed from the physical byte
// figures, and a pool count of 2 with a single pool name is stored as it is.
NorvikLiveStatus::NorvikLiveStatus(
    platform::Date timestamp, int32_t senderPID, int64_t physicalTotalBytes, int64_t physicalUsedBytes,
    int64_t compressedBytes, double usedPercent, int64_t swapTotalBytes, int64_t swapUsedBytes, int64_t swapFileCount,
    bool swapEncrypted, std::string pressureLevel, int64_t healthScore, int64_t activeDiskPoolCount,
    int64_t diskPoolVirtualBytes, int64_t diskPoolActualDiskBytes, std::vector<std::string> diskPoolNames,
    int64_t mountedSparseDiskCount, int64_t sparseDiskVirtualBytes, int64_t sparseDiskActualBytes,
    std::vector<std::string> sparseDiskNames, int64_t mountedRAMDiskCount, int64_t ramDiskTotalBytes,
    std::vector<std::string> ramDiskNames, int64_t frozenAppCount, std::vector<int32_t> frozenPIDs,
    int64_t reclaimedFromFrozenBytes, std::optional<NorvikOffloadLiveProgress> offloadProgress)
    : timestamp(timestamp),
      senderPID(senderPID),
      physicalTotalBytes(physicalTotalBytes),
      physicalUsedBytes(physicalUsedBytes),
      compressedBytes(compressedBytes),
      usedPercent(usedPercent),
      swapTotalBytes(swapTotalBytes),
      swapUsedBytes(swapUsedBytes),
      swapFileCount(swapFileCount),
      swapEncrypted(swapEncrypted),
      pressureLevel(std::move(pressureLevel)),
      healthScore(healthScore),
      activeDiskPoolCount(activeDiskPoolCount),
      diskPoolVirtualBytes(diskPoolVirtualBytes),
      diskPoolActualDiskBytes(diskPoolActualDiskBytes),
      diskPoolNames(std::move(diskPoolNames)),
      mountedSparseDiskCount(mountedSparseDiskCount),
      sparseDiskVirtualBytes(sparseDiskVirtualBytes),
      sparseDiskActualBytes(sparseDiskActualBytes),
      sparseDiskNames(std::move(sparseDiskNames)),
      mountedRAMDiskCount(mountedRAMDiskCount),
      ramDiskTotalBytes(ramDiskTotalBytes),
      ramDiskNames(std::move(ramDiskNames)),
      frozenAppCount(frozenAppCount),
      frozenPIDs(std::move(frozenPIDs)),
      reclaimedFromFrozenBytes(reclaimedFromFrozenBytes),
      offloadProgress(std::move(offloadProgress)) {}

namespace {

// Adds without signed overflow, which is undefined behaviour in C++. The builtin reports overflow
// through its return value, so sum is used only when it holds the exact result.
int64_t saturatingSum(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Two numbers of opposite sign cannot overflow, so here a and b have the same sign and a alone
  // tells the direction. The 64-bit maximum plus 1 gives the maximum; the minimum plus -1 gives
  // the minimum.
  return a < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace

// Counts can be decoded as negative, and such a count is treated like 0. One mounted RAM disk is
// enough for true, although RAM disks add nothing to the two totals below.
bool NorvikLiveStatus::hasVirtualDiskExpansion() const {
  return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

// Both figures come unchecked from the sender or the JSON, so the sum has to hold for extreme
// values too. A negative figure lowers the total: 500 and -200 give 300.
int64_t NorvikLiveStatus::totalVirtualPoolCapacityBytes() const {
  return saturatingSum(diskPoolVirtualBytes, sparseDiskVirtualBytes);
}

// The counterpart of the capacity total, built from the actual sizes of the same two kinds of
// disk, so the two results can be compared with each other.
int64_t NorvikLiveStatus::totalVirtualDiskActualBytes() const {
  return saturatingSum(diskPoolActualDiskBytes, sparseDiskActualBytes);
}

// nlohmann::json keeps object keys sorted by default, so the order of these assignments does not
// decide the order of the keys in the object.
nlohmann::json NorvikLiveStatus::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["timestamp"] = C::dateValue(timestamp);
  j["senderPID"] = senderPID;
  j["physicalTotalBytes"] = physicalTotalBytes;
  j["physicalUsedBytes"] = physicalUsedBytes;
  j["compressedBytes"] = compressedBytes;
  j["usedPercent"] = usedPercent;
  j["swapTotalBytes"] = swapTotalBytes;
  j["swapUsedBytes"] = swapUsedBytes;
  j["swapFileCount"] = swapFileCount;
  j["swapEncrypted"] = swapEncrypted;
  j["pressureLevel"] = pressureLevel;
  j["healthScore"] = healthScore;
  j["activeDiskPoolCount"] = activeDiskPoolCount;
  j["diskPoolVirtualBytes"] = diskPoolVirtualBytes;
  j["diskPoolActualDiskBytes"] = diskPoolActualDiskBytes;
  j["diskPoolNames"] = diskPoolNames;
  j["mountedSparseDiskCount"] = mountedSparseDiskCount;
  j["sparseDiskVirtualBytes"] = sparseDiskVirtualBytes;
  j["sparseDiskActualBytes"] = sparseDiskActualBytes;
  j["sparseDiskNames"] = sparseDiskNames;
  j["mountedRAMDiskCount"] = mountedRAMDiskCount;
  j["ramDiskTotalBytes"] = ramDiskTotalBytes;
  j["ramDiskNames"] = ramDiskNames;
  j["frozenAppCount"] = frozenAppCount;
  j["frozenPIDs"] = frozenPIDs;
  j["reclaimedFromFrozenBytes"] = reclaimedFromFrozenBytes;
  // The key is left out when there is no run, rather than written as null; fromJson turns a
  // missing key back into an empty optional.
  if (offloadProgress) j["offloadProgress"] = offloadProgress->toJson();
  return j;
}

// usedPercent is stored unchecked, so a NaN or infinite value first shows up here, as an
// exception.
std::string NorvikLiveStatus::encoded() const { return C::encode(toJson()); }

// The reads throw at the first failure, so their order decides which key is reported: with
// swapUsedBytes and healthScore both missing, the error names swapUsedBytes.
NorvikLiveStatus NorvikLiveStatus::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  NorvikLiveStatus record;
  record.timestamp = C::requiredDate(r, "timestamp");
  record.senderPID = C::requiredInt32(r, "senderPID");
  record.physicalTotalBytes = r.requiredInt("physicalTotalBytes");
  record.physicalUsedBytes = r.requiredInt("physicalUsedBytes");
  record.compressedBytes = r.requiredInt("compressedBytes");
  record.usedPercent = r.requiredDouble("usedPercent");
  record.swapTotalBytes = r.requiredInt("swapTotalBytes");
  record.swapUsedBytes = r.requiredInt("swapUsedBytes");
  record.swapFileCount = r.requiredInt("swapFileCount");
  record.swapEncrypted = r.requiredBool("swapEncrypted");
  record.pressureLevel = r.requiredString("pressureLevel");
  record.healthScore = r.requiredInt("healthScore");
  record.activeDiskPoolCount = r.requiredInt("activeDiskPoolCount");
  record.diskPoolVirtualBytes = r.requiredInt("diskPoolVirtualBytes");
  record.diskPoolActualDiskBytes = r.requiredInt("diskPoolActualDiskBytes");
  record.diskPoolNames = C::requiredStringArray(r, "diskPoolNames");
  record.mountedSparseDiskCount = r.requiredInt("mountedSparseDiskCount");
  record.sparseDiskVirtualBytes = r.requiredInt("sparseDiskVirtualBytes");
  record.sparseDiskActualBytes = r.requiredInt("sparseDiskActualBytes");
  record.sparseDiskNames = C::requiredStringArray(r, "sparseDiskNames");
  record.mountedRAMDiskCount = r.requiredInt("mountedRAMDiskCount");
  record.ramDiskTotalBytes = r.requiredInt("ramDiskTotalBytes");
  record.ramDiskNames = C::requiredStringArray(r, "ramDiskNames");
  record.frozenAppCount = r.requiredInt("frozenAppCount");
  // Process IDs are 32-bit in this record, hence the Int32 helper instead of the 64-bit reads used
  // for counts and sizes.
  record.frozenPIDs = C::requiredInt32Array(r, "frozenPIDs");
  record.reclaimedFromFrozenBytes = r.requiredInt("reclaimedFromFrozenBytes");
  // Only absence gives an empty optional. A progress object that is present but malformed throws
  // out of this function, so no status is returned without its run. The key path is passed down so
  // that the error can place the bad key inside offloadProgress.
  record.offloadProgress = r.raw("offloadProgress")
                               ? std::optional<NorvikOffloadLiveProgress>(NorvikOffloadLiveProgress::fromJson(
                                     *r.raw("offloadProgress"), r.keyPath("offloadProgress")))
                               : std::nullopt;
  return record;
}

std::optional<NorvikLiveStatus> NorvikLiveStatus::decode(std::string_view text) {
  return C::decodeText<NorvikLiveStatus>(text);
}

// Judges the outer timestamp only; the nested progress has a timestamp of its own that plays no
// part here.
bool NorvikLiveStatus::isFresh(platform::Date now, double maxAgeSeconds) const {
  return TarnLiveRecordFreshness::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

}  // namespace tarn
