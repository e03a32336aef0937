/*
 * Writes the version result as a flat JSON object and reads it back under the same five keys.
 */
#include "StrevioCLI/VersionPayload.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

nlohmann::json VersionPayload::toJson() const {
  return nlohmann::json{{"ok", ok}, {"app", app}, {"version", version}, {"build", build}, {"summary", summary}};
}

VersionPayload VersionPayload::fromJson(const nlohmann::json& value) {
  platform::JsonObjectReader reader(value);
  VersionPayload payload;
  payload.ok = reader.requiredBool("ok");
  // The default app name serves payloads built in code; here the key must be present.
  payload.app = reader.requiredString("app");
  payload.version = reader.requiredString("version");
  payload.build = reader.requiredString("build");
  payload.summary = reader.requiredString("summary");
  return payload;
}

}  // namespace strevio
