/*
 * Converts the progress of an offload run to and from JSON. The record can stand alone through
 * encoded and decode, or sit inside NorvikLiveStatus, which calls toJson and fromJson directly. It
 * has no sender process ID and no freshness test; when nested, those belong to the enclosing
 * status. Limits apply only in the full constructor, so code using a decoded record cannot rely on
 * them.
 */
#include "TarnKit/System/NorvikOffloadLiveProgress.h"

#include <cmath>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// NaN is tested before clamping because it compares false with both bounds, and a comparison alone
// would not replace it. A fraction of 1.2 becomes 1 and -0.1 becomes 0. A totalSteps of 0 becomes
// 1, which keeps it usable as a divisor, but stepIndex is not held to it: step 5 of 3 is stored
// unchanged. The template argument turns the int literal 1 into an int64_t.
NorvikOffloadLiveProgress::NorvikOffloadLiveProgress(platform::Date timestamp, bool isRunning, bool isCompletedSummary,
                                                     int64_t stepIndex, int64_t totalSteps, double fractionCompleted,
                                                     std::string phaseTitleEN, std::string phaseTitleTR,
                                                     std::string detailEN, std::string detailTR, int64_t allocatedBytes,
                                                     int64_t targetBytes, std::vector<std::string> frozenAppNames,
                                                     std::string livePressure)
    : timestamp(timestamp),
      isRunning(isRunning),
      isCompletedSummary(isCompletedSummary),
      stepIndex(stepIndex),
      totalSteps(C::atLeast<int64_t>(totalSteps, 1)),
      fractionCompleted(std::isnan(fractionCompleted) ? 0.0 : C::clamped(fractionCompleted, 0.0, 1.0)),
      phaseTitleEN(std::move(phaseTitleEN)),
      phaseTitleTR(std::move(phaseTitleTR)),
      detailEN(std::move(detailEN)),
      detailTR(std::move(detailTR)),
      allocatedBytes(allocatedBytes),
      targetBytes(targetBytes),
      frozenAppNames(std::move(frozenAppNames)),
      livePressure(std::move(livePressure)) {}

// Writes every field, so a record without frozen applications carries an empty array and not a
// missing key, as fromJson requires the key.
nlohmann::json NorvikOffloadLiveProgress::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["timestamp"] = C::dateValue(timestamp);
  j["isRunning"] = isRunning;
  j["isCompletedSummary"] = isCompletedSummary;
  j["stepIndex"] = stepIndex;
  j["totalSteps"] = totalSteps;
  j["fractionCompleted"] = fractionCompleted;
  j["phaseTitleEN"] = phaseTitleEN;
  j["phaseTitleTR"] = phaseTitleTR;
  j["detailEN"] = detailEN;
  j["detailTR"] = detailTR;
  j["allocatedBytes"] = allocatedBytes;
  j["targetBytes"] = targetBytes;
  j["frozenAppNames"] = frozenAppNames;
  j["livePressure"] = livePressure;
  return j;
}

std::string NorvikOffloadLiveProgress::encoded() const { return C::encode(toJson()); }

// Every key is required, and path is the position of this object in a larger document, used for
// error messages. A stored totalSteps of 0 stays 0 here.
NorvikOffloadLiveProgress NorvikOffloadLiveProgress::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  NorvikOffloadLiveProgress record;
  record.timestamp = C::requiredDate(r, "timestamp");
  record.isRunning = r.requiredBool("isRunning");
  record.isCompletedSummary = r.requiredBool("isCompletedSummary");
  record.stepIndex = r.requiredInt("stepIndex");
  record.totalSteps = r.requiredInt("totalSteps");
  record.fractionCompleted = r.requiredDouble("fractionCompleted");
  record.phaseTitleEN = r.requiredString("phaseTitleEN");
  record.phaseTitleTR = r.requiredString("phaseTitleTR");
  record.detailEN = r.requiredString("detailEN");
  record.detailTR = r.requiredString("detailTR");
  record.allocatedBytes = r.requiredInt("allocatedBytes");
  record.targetBytes = r.requiredInt("targetBytes");
  record.frozenAppNames = C::requiredStringArray(r, "frozenAppNames");
  record.livePressure = r.requiredString("livePressure");
  return record;
}

// Meant for text holding this record alone; a nested one goes through fromJson, where a failure
// has to reach the enclosing decode.
std::optional<NorvikOffloadLiveProgress> NorvikOffloadLiveProgress::decode(std::string_view text) {
  return C::decodeText<NorvikOffloadLiveProgress>(text);
}

}  // namespace tarn
