/*
 * Converts a log entry to and from a JSON object. Both directions leave the level to its own
 * coding functions and treat the other fields as plain strings, so a new field has to be added to
 * both.
 */
#include "TarnKit/Utilities/TarnLogEntry.h"

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"

namespace tarn {

nlohmann::json TarnLogEntry::toJson() const {
  // The level's call is qualified because this member hides the free toJson.
  return nlohmann::json{
      {"id", id},
      {"timestamp", timestamp},
      {"level", tarn::toJson(level)},
      {"category", category},
      {"message", message},
      {"version", version},
      {"build", build},
  };
}

TarnLogEntry TarnLogEntry::fromJson(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  const nlohmann::json* level = reader.raw("level");
  // The level is dereferenced below, so its absence must be reported first.
  if (level == nullptr) reader.fail("level", "required key missing");
  TarnLogEntry entry;
  entry.id = reader.requiredString("id");
  entry.timestamp = reader.requiredString("timestamp");
  entry.level = tarnLogLevelFromJson(*level);
  entry.category = reader.requiredString("category");
  entry.message = reader.requiredString("message");
  entry.version = reader.requiredString("version");
  entry.build = reader.requiredString("build");
  return entry;
}

}  // namespace tarn
