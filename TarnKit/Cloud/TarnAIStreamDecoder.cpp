/*
 * Turns one line into a TarnAIStreamEvent, keeping no state between calls: the caller has to pass
 * the announcesError of one result as afterErrorEvent of the next call. Ollama's lines are parsed
 * as they are and return early; for the other providers the payload is first taken out of its
 * "data:" field. In both paths a reported error is checked before any delta is read, so a failure
 * never comes with text.
 */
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

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Lines are read as UTF-8 text: bytes that are not UTF-8 become U+FFFD rather than losing the line.
std::optional<nlohmann::json> objectFrom(std::string_view text) {
  if (platform::UnicodeText::isValidUTF8(text)) return TarnAIChatWire::parseObject(text);
  return TarnAIChatWire::parseObject(platform::TextDecoding::decodeLossyUTF8(text));
}

// A failure the server reports inside the stream; "error": null in a normal event is none.
bool reportsError(const nlohmann::json& object) {
  const auto found = object.find("error");
  // "error": false is no failure either; any other value is, including an empty text or object.
  return found != object.end() && !found->is_null() && !(found->is_boolean() && !found->get<bool>());
}

void keepNonEmpty(TarnAIStreamEvent& event, std::optional<std::string> delta) {
  // Drops empty deltas, so that a present delta always means new text.
  if (delta && !delta->empty()) event.delta = std::move(delta);
}

}  // namespace

TarnAIStreamEvent decodeLine(TarnAIProvider provider, std::string_view rawLine, bool afterErrorEvent) {
  TarnAIStreamEvent event;
  const std::string line = trimmingWhitespaceAndNewlines(rawLine);
  if (line.empty()) return event;

  if (provider == TarnAIProvider::ollamaLocal) {
    const auto object = objectFrom(line);
    // A line that is no JSON object stays an empty event with isEvent false, which sets it apart
    // from an object without text.
    if (!object) return event;
    event.isEvent = true;
    if (reportsError(*object)) {
      event.failure = line;
      return event;
    }
    // Text and end are read independently, so a last line with both yields both. Only a Boolean
    // true ends the reply; "done": 1 does not.
    keepNonEmpty(event, TarnAIChatWire::extractOllamaStreamDelta(*object));
    const auto done = object->find("done");
    event.ends = done != object->end() && done->is_boolean() && done->get<bool>();
    return event;
  }

  std::string payload;
  if (startsWith(line, "data:")) {
    // 5 is the length of "data:". Trimming again makes "data:{...}" and "data: {...}" the same
    // payload.
    payload = trimmingWhitespaceAndNewlines(std::string_view(line).substr(5));
  } else if (startsWith(line, "{")) {
    payload = line;
  } else {
    // Comments, "id:", "retry:", other event names and anything else say nothing.
    event.announcesError =
        startsWith(line, "event:") && trimmingWhitespaceAndNewlines(std::string_view(line).substr(6)) == "error";
    return event;
  }
  // The end marker is not JSON, so it has to be caught before the parse, which would leave an
  // empty event.
  if (payload == "[DONE]") {
    event.isEvent = true;
    event.ends = true;
    return event;
  }
  const auto object = objectFrom(payload);
  // The flag is enough without a parsed object: after "event: error", the line "data: overloaded"
  // gives the failure "overloaded".
  if (afterErrorEvent || (object && reportsError(*object))) {
    event.isEvent = true;
    event.failure = payload;
    return event;
  }
  if (!object) return event;
  event.isEvent = true;
  if (provider == TarnAIProvider::veyraCredits) event.balance = TarnAIChatWire::extractBillingBalance(nullptr, &*object);
  keepNonEmpty(event, TarnAIChatWire::extractOpenAIStreamDelta(*object));
  return event;
}

}  // namespace tarn::TarnAIStreamDecoder
