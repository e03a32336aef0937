/*
 * Carries one telemetry reading to and from JSON and picks a single temperature to show. Sensor
 * values that a machine may lack are optionals: absent in memory, they are absent from the JSON,
 * so a missing sensor is never confused with a reading of 0. The other fields are required on
 * reading. Age and sender are checked by isFresh and not while the JSON is read.
 */
#include "TarnKit/System/PardaneLiveStatus.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"
#include "TarnKit/System/TarnLiveRecordFreshness.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// Takes every value without limits, so percentages outside 0...100 are kept. The optional
// parameters have no defaults; a caller passes std::nullopt for a missing sensor.
PardaneLiveStatus::PardaneLiveStatus(platform::Date timestamp, int32_t senderPID, double cpuTotalPercent,
                                     double gpuTotalPercent, double memoryUsedPercent, int64_t swapUsedBytes,
                                     std::optional<double> cpuTempCelsius, std::optional<double> gpuTempCelsius,
                                     std::optional<double> socTempCelsius, std::optional<int64_t> fanMaxRPM,
                                     std::optional<double> systemWatts, int64_t healthScore, std::string thermalState,
                                     std::optional<int64_t> nvmeHealthPercent)
    : timestamp(timestamp),
      senderPID(senderPID),
      cpuTotalPercent(cpuTotalPercent),
      gpuTotalPercent(gpuTotalPercent),
      memoryUsedPercent(memoryUsedPercent),
      swapUsedBytes(swapUsedBytes),
      cpuTempCelsius(std::move(cpuTempCelsius)),
      gpuTempCelsius(std::move(gpuTempCelsius)),
      socTempCelsius(std::move(socTempCelsius)),
      fanMaxRPM(std::move(fanMaxRPM)),
      systemWatts(std::move(systemWatts)),
      healthScore(healthScore),
      thermalState(std::move(thermalState)),
      nvmeHealthPercent(std::move(nvmeHealthPercent)) {}

// Chooses by presence and not by heat: with no processor value, 61 for the system-on-chip and 70
// for the graphics processor, the result is 61.
std::optional<double> PardaneLiveStatus::headlineTempCelsius() const {
  if (cpuTempCelsius) return cpuTempCelsius;
  if (socTempCelsius) return socTempCelsius;
  // Last in the chain, so it is returned even when empty; the caller gets nullopt if none of the
  // three is known.
  return gpuTempCelsius;
}

nlohmann::json PardaneLiveStatus::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["timestamp"] = C::dateValue(timestamp);
  j["senderPID"] = senderPID;
  j["cpuTotalPercent"] = cpuTotalPercent;
  j["gpuTotalPercent"] = gpuTotalPercent;
  j["memoryUsedPercent"] = memoryUsedPercent;
  j["swapUsedBytes"] = swapUsedBytes;
  // These conditions test whether the optional holds a value, not the value itself. A fan at 0 RPM
  // is therefore written as 0, while a machine without a fan reading has no fanMaxRPM key.
  if (cpuTempCelsius) j["cpuTempCelsius"] = *cpuTempCelsius;
  if (gpuTempCelsius) j["gpuTempCelsius"] = *gpuTempCelsius;
  if (socTempCelsius) j["socTempCelsius"] = *socTempCelsius;
  if (fanMaxRPM) j["fanMaxRPM"] = *fanMaxRPM;
  if (systemWatts) j["systemWatts"] = *systemWatts;
  j["healthScore"] = healthScore;
  j["thermalState"] = thermalState;
  if (nvmeHealthPercent) j["nvmeHealthPercent"] = *nvmeHealthPercent;
  return j;
}

std::string PardaneLiveStatus::encoded() const { return C::encode(toJson()); }

// Assigns to a default record, whose optionals start empty.
PardaneLiveStatus PardaneLiveStatus::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  PardaneLiveStatus record;
  record.timestamp = C::requiredDate(r, "timestamp");
  record.senderPID = C::requiredInt32(r, "senderPID");
  record.cpuTotalPercent = r.requiredDouble("cpuTotalPercent");
  record.gpuTotalPercent = r.requiredDouble("gpuTotalPercent");
  record.memoryUsedPercent = r.requiredDouble("memoryUsedPercent");
  record.swapUsedBytes = r.requiredInt("swapUsedBytes");
  // The optional reads match the keys that toJson may leave out. Making one of them required would
  // reject records from machines without that sensor.
  record.cpuTempCelsius = r.optionalDouble("cpuTempCelsius");
  record.gpuTempCelsius = r.optionalDouble("gpuTempCelsius");
  record.socTempCelsius = r.optionalDouble("socTempCelsius");
  record.fanMaxRPM = r.optionalInt("fanMaxRPM");
  record.systemWatts = r.optionalDouble("systemWatts");
  record.healthScore = r.requiredInt("healthScore");
  record.thermalState = r.requiredString("thermalState");
  record.nvmeHealthPercent = r.optionalInt("nvmeHealthPercent");
  return record;
}

std::optional<PardaneLiveStatus> PardaneLiveStatus::decode(std::string_view text) {
  return C::decodeText<PardaneLiveStatus>(text);
}

// The time window reaches both ways: with a limit of 10 seconds, a timestamp 12 seconds ahead of
// now fails just like one 12 seconds old.
bool PardaneLiveStatus::isFresh(platform::Date now, double maxAgeSeconds) const {
  return TarnLiveRecordFreshness::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

}  // namespace tarn
