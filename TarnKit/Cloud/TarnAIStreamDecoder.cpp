#include "TarnKit/Cloud/TarnAIStreamDecoder.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Text/TextDecoding.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnAIChatWire.h"

namespace tarn::TarnAIStreamDecoder {

namespace {

using platform::UnicodeText::trimmingWhitespaceAndNewlines;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Lines are read as UTF-8 text: bytes that are not UTF-8 become U+FFFD rather than losing the line.
std::optional<nlohmann::json> objectFrom(std::string_view text) {
  if (platform::UnicodeText::isValidUTF8(text)) return TarnAIChatWire::parseObject(text);
  return TarnAIChatWire::parseObject(platform::TextDecoding::decodeLossyUTF8(text));
}

void keepNonEmpty(TarnAIStreamEvent& event, std::optional<std::string> delta) {
  if (delta && !delta->empty()) event.delta = std::move(delta);
}

}  // namespace

TarnAIStreamEvent decodeLine(TarnAIProvider provider, std::string_view rawLine) {
  TarnAIStreamEvent event;
  const std::string line = trimmingWhitespaceAndNewlines(rawLine);
  if (line.empty()) return event;

  if (provider == TarnAIProvider::ollamaLocal) {
    const auto object = objectFrom(line);
    if (!object) return event;
    keepNonEmpty(event, TarnAIChatWire::extractOllamaStreamDelta(*object));
    const auto done = object->find("done");
    event.ends = done != object->end() && done->is_boolean() && done->get<bool>();
    return event;
  }

  std::string payload;
  if (startsWith(line, "data:")) payload = trimmingWhitespaceAndNewlines(std::string_view(line).substr(5));
  else if (startsWith(line, "{")) payload = line;
  else return event;  // comments, "event:", "id:", "retry:" and anything else
  if (payload == "[DONE]") {
    event.ends = true;
    return event;
  }
  const auto object = objectFrom(payload);
  if (!object) return event;
  if (provider == TarnAIProvider::veyraCredits) event.balance = TarnAIChatWire::extractBillingBalance(nullptr, &*object);
  keepNonEmpty(event, TarnAIChatWire::extractOpenAIStreamDelta(*object));
  return event;
}

}  // namespace tarn::TarnAIStreamDecoder
