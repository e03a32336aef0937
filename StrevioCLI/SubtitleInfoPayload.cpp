/*
 * Converts the sub-info result to a JSON object and back under the same seven keys, so what
 * toJson() writes fromJson() can read.
 */
#include "StrevioCLI/SubtitleInfoPayload.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

nlohmann::json SubtitleInfoPayload::toJson() const {
  return nlohmann::json{{"ok", ok},
                        {"path", path},
                        {"format", format},
                        {"languageCode", languageCode},
                        {"cueCount", cueCount},
                        {"durationSpanSeconds", durationSpanSeconds},
                        {"summary", summary}};
}

SubtitleInfoPayload SubtitleInfoPayload::fromJson(const nlohmann::json& value) {
  platform::JsonObjectReader reader(value);
  SubtitleInfoPayload payload;
  // Each key is required, ok included, so a member's default never stands in for a missing one. A
  // key renamed on one side only breaks reading.
  payload.ok = reader.requiredBool("ok");
  payload.path = reader.requiredString("path");
  payload.format = reader.requiredString("format");
  payload.languageCode = reader.requiredString("languageCode");
  payload.cueCount = reader.requiredInt("cueCount");
  payload.durationSpanSeconds = reader.requiredDouble("durationSpanSeconds");
  payload.summary = reader.requiredString("summary");
  return payload;
}

}  // namespace strevio
