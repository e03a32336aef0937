/*
 * Maps the retiming result to a flat JSON object and back, field by field, with the same key names
 * on both sides.
 */
#include "StrevioCLI/RetimePayload.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

nlohmann::json RetimePayload::toJson() const {
  // The default nlohmann object sorts its keys, so the order listed here does not show in the
  // output: "format" comes first and "summary" last.
  return nlohmann::json{{"ok", ok},
                        {"inputPath", inputPath},
                        {"outputPath", outputPath},
                        {"format", format},
                        {"inputCueCount", inputCueCount},
                        {"outputCueCount", outputCueCount},
                        {"offsetSeconds", offsetSeconds},
                        {"stripSDH", stripSDH},
                        {"summary", summary}};
}

// Every key is required, so the struct's defaults never stand in for a missing one.
RetimePayload RetimePayload::fromJson(const nlohmann::json& value) {
  platform::JsonObjectReader reader(value);
  RetimePayload payload;
  payload.ok = reader.requiredBool("ok");
  payload.inputPath = reader.requiredString("inputPath");
  payload.outputPath = reader.requiredString("outputPath");
  payload.format = reader.requiredString("format");
  payload.inputCueCount = reader.requiredInt("inputCueCount");
  payload.outputCueCount = reader.requiredInt("outputCueCount");
  payload.offsetSeconds = reader.requiredDouble("offsetSeconds");
  payload.stripSDH = reader.requiredBool("stripSDH");
  payload.summary = reader.requiredString("summary");
  return payload;
}

}  // namespace strevio
