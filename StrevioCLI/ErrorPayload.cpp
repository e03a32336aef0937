/*
 * Converts the error object to JSON and back; both directions spell out the same three keys, so a
 * key renamed in one must be renamed in the other.
 */
#include "StrevioCLI/ErrorPayload.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

nlohmann::json ErrorPayload::toJson() const {
  return nlohmann::json{{"ok", ok}, {"error", error}, {"summary", summary}};
}

ErrorPayload ErrorPayload::fromJson(const nlohmann::json& value) {
  platform::JsonObjectReader reader(value);
  return ErrorPayload{reader.requiredBool("ok"), reader.requiredString("error"), reader.requiredString("summary")};
}

}  // namespace strevio
