/*
 * Turns a suite command into JSON text and back. On the way out, encoded passes the object built
 * by toJson to the shared record coding; on the way in, decode asks the shared decodeText for this
 * type, and fromJson rebuilds the fields key by key. Key names are spelled out separately in
 * toJson and fromJson, so a change to one needs the same change in the other.
 */
#include "TarnKit/System/TarnSuiteCommandEnvelope.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// The parameters share their names with the fields; inside the parentheses each name means the
// parameter, so the moves take from the by-value arguments.
TarnSuiteCommandEnvelope::TarnSuiteCommandEnvelope(platform::Uuid id, platform::Date timestamp, TarnSuiteApp sourceApp,
                                                   TarnSuiteApp targetApp, TarnSuiteCommandKind kind,
                                                   std::optional<int32_t> targetPID,
                                                   std::optional<std::string> targetName,
                                                   std::optional<std::string> payload)
    : id(id),
      timestamp(timestamp),
      sourceApp(sourceApp),
      targetApp(targetApp),
      kind(kind),
      targetPID(targetPID),
      targetName(std::move(targetName)),
      payload(std::move(payload)) {}

nlohmann::json TarnSuiteCommandEnvelope::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["id"] = id.uuidString();
  j["timestamp"] = C::dateValue(timestamp);
  j["sourceApp"] = TarnSuiteApps::toJson(sourceApp);
  j["targetApp"] = TarnSuiteApps::toJson(targetApp);
  j["kind"] = TarnSuiteCommandKinds::toJson(kind);
  // Tests presence, not value: a PID of 0 is still written, as is an empty name or payload below.
  if (targetPID) j["targetPID"] = *targetPID;
  if (targetName) j["targetName"] = *targetName;
  if (payload) j["payload"] = *payload;
  return j;
}

std::string TarnSuiteCommandEnvelope::encoded() const { return C::encode(toJson()); }

TarnSuiteCommandEnvelope TarnSuiteCommandEnvelope::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  // Builds the key path for error messages: with path "a", key "id" gives "a.id"; with an empty
  // path it stays "id".
  const auto prefix = [&](std::string_view key) { return path.empty() ? std::string(key) : path + "." + std::string(key); };
  TarnSuiteCommandEnvelope envelope;
  const std::string idText = r.requiredString("id");
  const auto id = platform::Uuid::parse(idText);
  // The length test admits only the 36-character form, 32 hex digits and 4 hyphens, whatever other
  // spellings the parser accepts.
  if (!id || idText.size() != 36) throw platform::JsonDecodingError(prefix("id") + ": not a UUID");
  envelope.id = *id;
  envelope.timestamp = C::requiredDate(r, "timestamp");
  envelope.sourceApp = TarnSuiteApps::fromJson(C::requiredValue(r, "sourceApp"), prefix("sourceApp"));
  envelope.targetApp = TarnSuiteApps::fromJson(C::requiredValue(r, "targetApp"), prefix("targetApp"));
  envelope.kind = TarnSuiteCommandKinds::fromJson(C::requiredValue(r, "kind"), prefix("kind"));
  // An absent PID leaves the field empty; it is converted only when the key is there.
  if (r.has("targetPID")) envelope.targetPID = C::requiredInt32(r, "targetPID");
  envelope.targetName = r.optionalString("targetName");
  envelope.payload = r.optionalString("payload");
  return envelope;
}

std::optional<TarnSuiteCommandEnvelope> TarnSuiteCommandEnvelope::decode(std::string_view text) {
  return C::decodeText<TarnSuiteCommandEnvelope>(text);
}

}  // namespace tarn
