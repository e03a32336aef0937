/*
 * Carries a snapshot of process counts, names and process IDs to and from JSON, with no derived
 * values. encoded builds its text from toJson, and fromJson reads the same keys back, so a key
 * renamed on one side breaks reading. The focus profile name is the one field that may be missing;
 * a record lacking any other key is rejected as a whole.
 */
#include "TarnKit/System/QuarnelLiveStatus.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"
#include "TarnKit/System/TarnLiveRecordFreshness.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// Counts and lists are independent: unresponsiveCount is not derived from unresponsiveAppNames, so
// 3 with two names is stored as given. The lists and strings are taken by value and moved into the
// members.
QuarnelLiveStatus::QuarnelLiveStatus(platform::Date timestamp, int32_t senderPID, int64_t totalProcessCount,
                                     int64_t unresponsiveCount, int64_t problematicCount,
                                     std::vector<std::string> unresponsiveAppNames, int64_t memoryLeakCount,
                                     std::vector<int32_t> autoFrozenPIDs,
                                     std::optional<std::string> activeFocusProfileName, int64_t reclaimedFocusBytes,
                                     int64_t listeningPortCount)
    : timestamp(timestamp),
      senderPID(senderPID),
      totalProcessCount(totalProcessCount),
      unresponsiveCount(unresponsiveCount),
      problematicCount(problematicCount),
      unresponsiveAppNames(std::move(unresponsiveAppNames)),
      memoryLeakCount(memoryLeakCount),
      autoFrozenPIDs(std::move(autoFrozenPIDs)),
      activeFocusProfileName(std::move(activeFocusProfileName)),
      reclaimedFocusBytes(reclaimedFocusBytes),
      listeningPortCount(listeningPortCount) {}

nlohmann::json QuarnelLiveStatus::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["timestamp"] = C::dateValue(timestamp);
  j["senderPID"] = senderPID;
  j["totalProcessCount"] = totalProcessCount;
  j["unresponsiveCount"] = unresponsiveCount;
  j["problematicCount"] = problematicCount;
  // Vectors become JSON arrays, and an empty one is still written as an empty array, which the
  // required read in fromJson depends on.
  j["unresponsiveAppNames"] = unresponsiveAppNames;
  j["memoryLeakCount"] = memoryLeakCount;
  j["autoFrozenPIDs"] = autoFrozenPIDs;
  // Presence decides, so a profile with an empty name is still written and stays distinct from
  // having no profile.
  if (activeFocusProfileName) j["activeFocusProfileName"] = *activeFocusProfileName;
  j["reclaimedFocusBytes"] = reclaimedFocusBytes;
  j["listeningPortCount"] = listeningPortCount;
  return j;
}

std::string QuarnelLiveStatus::encoded() const { return C::encode(toJson()); }

// Throws on the first key that fails, and the partly filled record is discarded.
QuarnelLiveStatus QuarnelLiveStatus::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  QuarnelLiveStatus record;
  record.timestamp = C::requiredDate(r, "timestamp");
  record.senderPID = C::requiredInt32(r, "senderPID");
  record.totalProcessCount = r.requiredInt("totalProcessCount");
  record.unresponsiveCount = r.requiredInt("unresponsiveCount");
  record.problematicCount = r.requiredInt("problematicCount");
  record.unresponsiveAppNames = C::requiredStringArray(r, "unresponsiveAppNames");
  record.memoryLeakCount = r.requiredInt("memoryLeakCount");
  // Elements are read as 32-bit values to match the vector's type, like senderPID above.
  record.autoFrozenPIDs = C::requiredInt32Array(r, "autoFrozenPIDs");
  record.activeFocusProfileName = r.optionalString("activeFocusProfileName");
  record.reclaimedFocusBytes = r.requiredInt("reclaimedFocusBytes");
  record.listeningPortCount = r.requiredInt("listeningPortCount");
  return record;
}

std::optional<QuarnelLiveStatus> QuarnelLiveStatus::decode(std::string_view text) {
  return C::decodeText<QuarnelLiveStatus>(text);
}

// Depends on the sender as well as the time: a record written a second ago fails once its process
// has ended.
bool QuarnelLiveStatus::isFresh(platform::Date now, double maxAgeSeconds) const {
  return TarnLiveRecordFreshness::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

}  // namespace tarn
