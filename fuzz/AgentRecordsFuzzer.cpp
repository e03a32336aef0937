// Agent values and conversation records that a host kept are read back from JSON it may not have
// written: any bytes must give a value or a decoding error, never a crash, and what reads back writes
// back to the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/Cloud/AnySendableValue.h"
#include "TarnKit/Cloud/TarnAgentChatMessage.h"

namespace {

// NaN is never equal to itself, so round trips are compared only for values without one.
bool hasNaN(const tarn::AnySendableValue& value) {
  if (const double* number = value.asNumber()) return std::isnan(*number);
  if (const auto* elements = value.asArray())
    for (const auto& element : *elements)
      if (hasNaN(element)) return true;
  if (const auto* members = value.asObject())
    for (const auto& [key, member] : *members)
      if (hasNaN(member)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<nlohmann::json> value = platform::JsonReader::parse(bytes);
  if (!value) return 0;

  const tarn::AnySendableValue plain = tarn::AnySendableValue::fromFoundation(*value);
  (void)plain.toFoundation();
  try {
    const tarn::AnySendableValue tagged = tarn::AnySendableValue::fromJson(*value);
    if (!hasNaN(tagged) && !(tarn::AnySendableValue::fromJson(tagged.toJson()) == tagged)) __builtin_trap();
  } catch (const platform::JsonDecodingError&) {
  } catch (const platform::JsonEncodingError&) {
  }
  try {
    const tarn::TarnAgentChatMessage message = tarn::TarnAgentChatMessage::fromJson(*value);
    const nlohmann::json written = message.toJson();
    // Dates move between two epochs on the way, so they may come back an ulp apart.
    const tarn::TarnAgentChatMessage back = tarn::TarnAgentChatMessage::fromJson(written);
    if (back.id() != message.id() || !(back.role() == message.role()) || back.text() != message.text() ||
        back.isError() != message.isError() || back.steps().size() != message.steps().size())
      __builtin_trap();
    for (std::size_t i = 0; i < back.steps().size(); ++i)
      if (back.steps()[i].id() != message.steps()[i].id() ||
          back.steps()[i].summary() != message.steps()[i].summary() ||
          back.steps()[i].toolName() != message.steps()[i].toolName() ||
          back.steps()[i].ok() != message.steps()[i].ok())
        __builtin_trap();
    (void)platform::JsonWriter::write(written);
  } catch (const platform::JsonDecodingError&) {
  } catch (const platform::JsonEncodingError&) {
  }
  return 0;
}
