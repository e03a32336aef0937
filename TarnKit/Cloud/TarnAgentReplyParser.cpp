/*
 * Reads model replies into text plus tool calls. parseReply picks the reply's shape and hands a
 * message object to fromMessage, which joins its text with the calls from parseNativeToolCalls;
 * parseFallbackJSONToolCall works separately on plain text. Content is probed through small
 * helpers that answer with a null pointer when something is absent or of the wrong type, so
 * malformed input leads to empty results rather than exceptions. The helpers' pointers refer into
 * the caller's JSON, which must outlive them. No state is kept between calls.
 */
#include "TarnKit/Cloud/TarnAgentReplyParser.h"

#include <algorithm>
#include <array>

#include "Platform/Foundation/Uuid.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {

namespace {

using nlohmann::json;

// A JSON array whose every element is an object; anything else counts as no list at all.
const json* objectList(const json& value) {
  // One element that is no object rejects the whole list; an empty array passes.
  if (!value.is_array()) return nullptr;
  for (const auto& element : value)
    if (!element.is_object()) return nullptr;
  return &value;
}

const json* member(const json& object, const char* key) {
  // The type is tested first, so callers can chain lookups on values of unknown type. A key
  // holding JSON null is still found, which is why callers check the type of what they get.
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::string messageText(const json& message, bool partsAllowed) {
  const json* content = member(message, "content");
  if (!content) return {};
  if (content->is_string()) return content->get<std::string>();
  // Content given as a list of parts is read only where the caller allows it; otherwise it counts
  // as empty text.
  if (!partsAllowed) return {};
  const json* parts = objectList(*content);
  if (!parts) return {};
  std::string text;
  bool first = true;
  for (const auto& part : *parts) {
    const json* partText = member(part, "text");
    // Parts without a string "text", such as images, are skipped and leave no blank line, because
    // the separator is added only before the second and later texts that are kept.
    if (!partText || !partText->is_string()) continue;
    if (!first) text += "\n";
    text += partText->get<std::string>();
    first = false;
  }
  return text;
}

TarnAgentReplyParser::SingleTurnResult fromMessage(const json& message, bool partsAllowed) {
  TarnAgentReplyParser::SingleTurnResult result;
  result.text = messageText(message, partsAllowed);
  auto [calls, raw] = TarnAgentReplyParser::parseNativeToolCalls(message);
  // Of three object entries with one lacking a function name, raw holds two and one is counted as
  // dropped. If an entry is no object at all, parseNativeToolCalls rejects the list, raw is empty
  // and all three count.
  if (const json* entries = member(message, "tool_calls");
      entries && entries->is_array() && entries->size() > raw.size())
    result.droppedToolCalls = entries->size() - raw.size();
  result.toolCalls = std::move(calls);
  result.rawToolCalls = std::move(raw);
  return result;
}

}  // namespace

std::optional<TarnAgentReplyParser::SingleTurnResult> TarnAgentReplyParser::parseReply(const json& object) {
  if (!object.is_object()) return std::nullopt;
  if (const json* choices = member(object, "choices"); choices && choices->is_array() && !choices->empty()) {
    const json& first = choices->front();
    // An empty first choice, or one without a message object, does not end the search: the later
    // shapes are still tried.
    if (first.is_object() && !first.empty())
      if (const json* message = member(first, "message"); message && message->is_object())
        return fromMessage(*message, true);
  }
  if (const json* message = member(object, "message"); message && message->is_object())
    return fromMessage(*message, false);
  // This shape carries text only, so the call lists stay empty and the dropped count stays 0.
  if (const json* response = member(object, "response"); response && response->is_string()) {
    SingleTurnResult result;
    result.text = response->get<std::string>();
    return result;
  }
  return std::nullopt;
}

std::pair<std::vector<TarnAgentToolCall>, std::vector<json>> TarnAgentReplyParser::parseNativeToolCalls(
    const json& message) {
  std::vector<TarnAgentToolCall> calls;
  std::vector<json> raw;
  const json* entries = member(message, "tool_calls");
  if (!entries || !objectList(*entries)) return {calls, raw};
  for (const auto& entry : *entries) {
    // An entry that names no function is no call; echoed back, it would make the server refuse the
    // next request of the turn.
    const json* function = member(entry, "function");
    if (!function || !function->is_object()) continue;
    const json* name = member(*function, "name");
    if (!name || !name->is_string()) continue;
    const json* idValue = member(entry, "id");
    // Only a string id is kept; a number or null is replaced by a fresh UUID, like a missing id.
    std::string id = idValue && idValue->is_string() ? idValue->get<std::string>() : platform::Uuid().uuidString();

    AnySendableValue::Object arguments;
    if (const json* given = member(*function, "arguments")) {
      if (given->is_string()) {
        // Arguments may arrive as a string holding JSON, as OpenAI-style servers send them, or
        // directly as an object. Text that does not parse to an object leaves the arguments empty,
        // and the call is still made.
        const std::optional<json> parsed = platform::JsonReader::parse(given->get_ref<const std::string&>());
        if (parsed && parsed->is_object()) arguments = AnySendableValue::objectFromFoundation(*parsed);
      } else if (given->is_object()) {
        arguments = AnySendableValue::objectFromFoundation(*given);
      }
    }
    // The echoed entry carries the id its tool answer refers to, also when the server gave none.
    json echoed = entry;
    // Both lists grow together in this loop, so the call and the raw entry at the same index share
    // one id. The id is copied here before it is moved into the call below.
    echoed["id"] = id;
    raw.push_back(std::move(echoed));
    calls.emplace_back(std::move(id), name->get<std::string>(), std::move(arguments));
  }
  return {calls, raw};
}

std::optional<TarnAgentToolCall> TarnAgentReplyParser::parseFallbackJSONToolCall(std::string_view text) {
  const std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(text);
  // A cheap test that spares ordinary answers the JSON parse; the key itself is checked after
  // parsing.
  if (trimmed.find("\"tool\"") == std::string::npos) return std::nullopt;

  // Only a reply that is the call and nothing else: a call quoted inside an answer (text the model
  // repeats from a page, say) is no call.
  constexpr std::string_view openingFence = "```json";
  constexpr std::string_view closingFence = "```";
  std::optional<std::string> candidate;
  if (trimmed.rfind(openingFence, 0) == 0) {
    const auto start = openingFence.size();
    // The first closing fence after the opening one must also end the text. Anything after it, or
    // a second fence inside the JSON, makes this no call. The search starts at offset 7, past the
    // opening fence, so the opening backticks cannot match as the closing ones.
    if (const auto closing = trimmed.find(closingFence, start);
        closing != std::string::npos && closing + closingFence.size() == trimmed.size())
      candidate = platform::UnicodeText::trimmingWhitespaceAndNewlines(
          std::string_view(trimmed).substr(start, closing - start));
  } else if (trimmed.size() >= 2 && trimmed.front() == '{' && trimmed.back() == '}') {
    candidate = trimmed;
  }
  if (!candidate) return std::nullopt;

  const std::optional<json> parsed = platform::JsonReader::parse(*candidate);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json* tool = member(*parsed, "tool");
  if (!tool || !tool->is_string()) return std::nullopt;
  std::string name = platform::UnicodeText::trimmingWhitespaceAndNewlines(tool->get_ref<const std::string&>());
  if (name.empty()) return std::nullopt;
  AnySendableValue::Object arguments;
  if (const json* given = member(*parsed, "arguments"); given && given->is_object())
    arguments = AnySendableValue::objectFromFoundation(*given);
  // The text form has no id, so one is made up here. Missing or non-object arguments are passed as
  // an empty set.
  return TarnAgentToolCall(platform::Uuid().uuidString(), std::move(name), std::move(arguments));
}

bool TarnAgentReplyParser::isSecretArgumentName(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kSecretWords = {"key",      "token",         "secret",
                                                                   "password", "authorization", "cookie"};
  // Lowercasing first lets the lower-case word list match any spelling: "X-Auth-Token" contains
  // "token". Matching inside names also masks harmless ones such as "keyword".
  const std::string lower = platform::UnicodeText::lowercased(name);
  return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

std::string TarnAgentReplyParser::summarizeCall(const TarnAgentToolCall& call) {
  const AnySendableValue::Object& arguments = call.arguments();
  if (arguments.empty()) return call.name();
  // The map is already in ascending key order.
  std::string rendered;
  std::size_t count = 0;
  for (const auto& [key, value] : arguments) {
    // Further arguments are left out without any mark, so a call with three shows the first two
    // only.
    if (count == 2) break;
    std::string shown;
    // This test comes before the value is looked at, so a secret never reaches the summary, not
    // even shortened. The mask has a fixed length and does not reveal the value's own.
    if (isSecretArgumentName(key)) {
      shown = std::string(maskedValue);
    } else if (const std::optional<std::string> text = value.stringValue()) {
      // Counting graphemes keeps an accented letter or emoji from being split. A value of 36 is
      // shown whole; one of 37 becomes its first 36 and an ellipsis.
      shown = platform::UnicodeText::graphemeCount(*text) > summaryValueLimit
                  ? platform::UnicodeText::graphemePrefix(*text, summaryValueLimit) + "\u2026"
                  : *text;
    } else {
      // A value that offers no string is shown as a bare ellipsis, which keeps the summary to one
      // short line.
      shown = "\u2026";
    }
    if (count > 0) rendered += ", ";
    rendered += key + "=" + shown;
    ++count;
  }
  return call.name() + "(" + rendered + ")";
}

}  // namespace tarn
