/*
 * Converts step records to and from JSON and compares them. The two date functions are exact
 * counterparts and are also used by TarnAgentChatMessage, so changing the reference point would
 * shift the dates of stored messages as well as steps.
 */
#include "TarnKit/Cloud/TarnAgentStepRecord.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {

namespace {

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr double kReferenceEpoch = 978307200;

// Compares bytes first and normalizes to NFC only when they differ, so composed and decomposed
// accents count as equal.
bool sameText(const std::string& a, const std::string& b) {
  return a == b || platform::UnicodeText::nfc(a) == platform::UnicodeText::nfc(b);
}

}  // namespace

TarnAgentStepRecord::TarnAgentStepRecord(platform::Uuid id, std::string toolName, std::string summary, bool ok,
                                         platform::Date timestamp)
    : id_(id), toolName_(std::move(toolName)), summary_(std::move(summary)), ok_(ok), timestamp_(timestamp) {}

double TarnAgentStepRecord::referenceSeconds(platform::Date date) {
  // For example, 978307260 seconds since 1970 becomes 60; dates before 2001 become negative.
  return date.timeIntervalSince1970() - kReferenceEpoch;
}

platform::Date TarnAgentStepRecord::fromReferenceSeconds(double seconds) {
  return platform::Date(seconds + kReferenceEpoch);
}

nlohmann::json TarnAgentStepRecord::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  out["id"] = id_.uuidString();
  out["toolName"] = toolName_;
  out["summary"] = summary_;
  out["ok"] = ok_;
  out["timestamp"] = referenceSeconds(timestamp_);
  return out;
}

TarnAgentStepRecord TarnAgentStepRecord::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  const std::string idText = reader.requiredString("id");
  const std::optional<platform::Uuid> id = platform::Uuid::parse(idText);
  // Must throw, since the id is dereferenced next.
  if (!id) reader.fail("id", "Attempted to decode UUID from invalid UUID string.");
  // C++ does not fix the order in which these arguments are read, so with several bad keys the one
  // named in the error may vary.
  return TarnAgentStepRecord(*id, reader.requiredString("toolName"), reader.requiredString("summary"),
                             reader.requiredBool("ok"), fromReferenceSeconds(reader.requiredDouble("timestamp")));
}

bool operator==(const TarnAgentStepRecord& a, const TarnAgentStepRecord& b) {
  return a.id_ == b.id_ && sameText(a.toolName_, b.toolName_) && sameText(a.summary_, b.summary_) && a.ok_ == b.ok_ &&
         a.timestamp_ == b.timestamp_;
}

}  // namespace tarn
