/*
 * Builds the JSON body of a chat request and reads what comes back: whole replies, streamed
 * events, error bodies and balances. The small helpers at the top look a value up by type and give
 * null or nullopt on a mismatch, so the readers can chain fallbacks from one reply shape to the
 * next without asking for the provider. A streamed error first gets a status in parseStreamError
 * and then takes the same path through parseHTTPError as a failed HTTP reply. Nothing is kept
 * between calls.
 */
#include "TarnKit/Cloud/TarnAIChatWire.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/TextDecoding.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn::TarnAIChatWire {

namespace {

using platform::UnicodeText::trimmingWhitespaceAndNewlines;

// The pointer refers into the given object and is valid only while that object lives unchanged. A
// key holding JSON null still gives a non-null pointer, so callers test the type themselves.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A null object is accepted so that a result of objectMember can be passed on unchecked. A missing
// key and a value of another type both read as absent, while an empty string counts as present.
std::optional<std::string> stringMember(const nlohmann::json* object, const char* key) {
  if (object == nullptr) return std::nullopt;
  const nlohmann::json* value = member(*object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

const nlohmann::json* objectMember(const nlohmann::json* object, const char* key) {
  if (object == nullptr) return nullptr;
  const nlohmann::json* value = member(*object, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

// The first element of "choices" when it is a non-empty array whose elements are all objects.
const nlohmann::json* firstChoice(const nlohmann::json& object) {
  const nlohmann::json* choices = member(object, "choices");
  if (choices == nullptr || !choices->is_array() || choices->empty()) return nullptr;
  // One element that is not an object rejects the whole array, even when the first element is
  // usable.
  for (const auto& element : *choices)
    if (!element.is_object()) return nullptr;
  return &choices->front();
}

// The "text" strings of an array of part objects, in order; absent when it is not such an array.
std::optional<std::vector<std::string>> partTexts(const nlohmann::json& content) {
  if (!content.is_array()) return std::nullopt;
  for (const auto& part : content)
    if (!part.is_object()) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& part : content)
    if (auto text = stringMember(&part, "text")) texts.push_back(std::move(*text));
  return texts;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += separator;
    result += parts[i];
  }
  return result;
}

std::optional<double> headerDouble(const platform::HttpResponse& http, std::string_view name) {
  const auto value = http.header(name);
  if (!value) return std::nullopt;
  // Wrapped as a JSON string so that header text gets the same trimming and finiteness check as a
  // body value: "12.50" gives 12.5.
  const nlohmann::json text = *value;
  return parseFiniteDouble(&text);
}

}  // namespace

std::string validUTF8(std::string_view text) {
  return platform::UnicodeText::isValidUTF8(text) ? std::string(text) : platform::TextDecoding::decodeLossyUTF8(text);
}

std::string requestBody(std::string_view systemPrompt, std::string_view userPrompt, const TarnAIConfig& config,
                        bool stream) {
  const auto text = validUTF8;
  nlohmann::json body = nlohmann::json::object();
  body["model"] = text(config.model);
  body["messages"] = nlohmann::json::array({
      nlohmann::json{{"role", "system"}, {"content", text(systemPrompt)}},
      nlohmann::json{{"role", "user"}, {"content", text(userPrompt)}},
  });
  // Ollama streams its replies unless told otherwise, so a whole reply has to be asked for
  // explicitly.
  if (stream) body["stream"] = true;
  else if (config.provider == TarnAIProvider::ollamaLocal) body["stream"] = false;
  return platform::JsonWriter::write(body);
}

std::optional<nlohmann::json> parseObject(std::string_view text) {
  auto value = platform::JsonReader::parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

TarnAIClientError parseHTTPError(int statusCode, std::string_view body) {
  // A body that is not valid UTF-8 leaves raw empty, so its bytes are not quoted in the error
  // text.
  const std::string raw =
      platform::UnicodeText::isValidUTF8(body) ? trimmingWhitespaceAndNewlines(body) : std::string();
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<std::string> app;
  if (const auto object = parseObject(body)) {
    const nlohmann::json* errorObject = objectMember(&*object, "error");
    // "error" may be a string or an object. A string is itself the code; for an object this lookup
    // gives nothing, and its "code", then its "type", is tried before the top-level "code".
    code = stringMember(&*object, "error");
    if (!code) code = stringMember(errorObject, "code");
    if (!code) code = stringMember(errorObject, "type");
    if (!code) code = stringMember(&*object, "code");
    message = stringMember(&*object, "message");
    if (!message) message = stringMember(errorObject, "message");
    app = stringMember(&*object, "app");
    if (!app) app = stringMember(errorObject, "app");
  }
  if (statusCode != 402) {
    // The first non-empty of message, code and raw body wins. A 429 with
    // {"error":{"code":"busy","message":"Slow down"}} reads "Slow down"; without the message it
    // reads "busy"; a plain text body is quoted itself, up to the limit.
    std::string text = message && !message->empty() ? *message : code && !code->empty() ? *code : raw;
    return TarnAIClientError::httpError(statusCode, platform::UnicodeText::graphemePrefix(text, errorMessageLimit));
  }
  const std::string lowerCode = platform::UnicodeText::lowercased(code.value_or(""));
  const std::string lowerRaw = platform::UnicodeText::lowercased(raw);
  // The raw body is searched too, so the budget case is recognised when the marker sits in a field
  // not read above or the body is not JSON. Any other 402 counts as a lack of credits.
  if (lowerCode == "app_budget_exceeded" || lowerRaw.find("app_budget_exceeded") != std::string::npos)
    return TarnAIClientError::appBudgetExceeded(std::move(app), std::move(message));
  return TarnAIClientError::insufficientCredits(std::move(message));
}

TarnAIClientError parseStreamError(std::string_view payload) {
  int status = streamErrorDefaultStatus;
  if (const auto object = parseObject(payload)) {
    const nlohmann::json* errorObject = objectMember(&*object, "error");
    // The error object is asked before the event, and "status" before "code" in each.
    // {"error":{"code":402}} gives 402, which leads parseHTTPError into its credit branch;
    // {"error":{"code":"busy"}} holds no integer, so the default stays.
    for (const nlohmann::json* source : {errorObject, &*object}) {
      if (source == nullptr) continue;
      const nlohmann::json* named = member(*source, "status");
      if (named == nullptr || !named->is_number_integer()) named = member(*source, "code");
      if (named != nullptr && named->is_number_integer()) {
        const auto value = named->get<long long>();
        // Tested as long long before the cast, so a huge number cannot wrap into the range. A
        // value outside it moves on to the next source.
        if (value >= 400 && value <= 599) {
          status = static_cast<int>(value);
          break;
        }
      }
    }
  }
  return parseHTTPError(status, payload);
}

// Null is accepted so that a result of member can be passed directly. Booleans, arrays and JSON
// null read as absent, not as zero, which keeps an unknown balance apart from an empty one.
std::optional<double> parseFiniteDouble(const nlohmann::json* value) {
  if (value == nullptr) return std::nullopt;
  std::optional<double> number;
  if (value->is_number()) {
    number = value->get<double>();
  } else if (value->is_string()) {
    number = platform::NumberText::parseDouble(trimmingWhitespaceAndNewlines(value->get_ref<const std::string&>()));
  }
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

TarnAIBillingBalance extractBillingBalance(const platform::HttpResponse* http, const nlohmann::json* object) {
  TarnAIBillingBalance balance;
  if (const nlohmann::json* billing = object != nullptr ? objectMember(object, "veyra_billing") : nullptr) {
    balance.availableUSD = parseFiniteDouble(member(*billing, "available_usd"));
    if (!balance.availableUSD) {
      // Micros are millionths of a dollar and step in only when the dollar figure is missing or
      // unreadable: 2500000 gives 2.5. A dollar figure of 0 is a value and prevents this fallback.
      if (const auto micros = parseFiniteDouble(member(*billing, "available_micros")))
        balance.availableUSD = *micros / 1000000.0;
    }
    balance.creditsAvailable = parseFiniteDouble(member(*billing, "credits_available"));
  }
  // Each value falls back by itself, so the dollars can come from the body and the credits from a
  // header.
  if (!balance.availableUSD && http != nullptr) balance.availableUSD = headerDouble(*http, "X-Veyra-Available-Usd");
  if (!balance.creditsAvailable && http != nullptr)
    balance.creditsAvailable = headerDouble(*http, "X-Veyra-Credits-Available");
  return balance;
}

std::optional<std::string> extractNonStreamingContent(const nlohmann::json& object) {
  if (const nlohmann::json* choice = firstChoice(object)) {
    if (const nlohmann::json* message = objectMember(choice, "message")) {
      // A string ends the search even when it is empty, whereas a parts array without text goes on
      // to the Ollama shapes below.
      if (const auto content = stringMember(message, "content")) return trimmingWhitespaceAndNewlines(*content);
      if (const nlohmann::json* content = member(*message, "content")) {
        if (const auto parts = partTexts(*content)) {
          // Parts of a whole reply are joined by line breaks. The streamed counterpart joins them
          // with nothing, since a delta may break off in the middle of a word.
          const std::string text = joined(*parts, "\n");
          if (!text.empty()) return trimmingWhitespaceAndNewlines(text);
        }
      }
    }
  }
  if (const auto content = stringMember(objectMember(&object, "message"), "content"))
    return trimmingWhitespaceAndNewlines(*content);
  if (const auto response = stringMember(&object, "response")) return trimmingWhitespaceAndNewlines(*response);
  return std::nullopt;
}

std::optional<std::string> extractOpenAIStreamDelta(const nlohmann::json& object) {
  const nlohmann::json* choice = firstChoice(object);
  if (choice == nullptr) return std::nullopt;
  if (const nlohmann::json* delta = objectMember(choice, "delta")) {
    // Left as it came, because a delta can be just the space between two words.
    if (auto content = stringMember(delta, "content")) return content;
    if (const nlohmann::json* content = member(*delta, "content")) {
      if (const auto parts = partTexts(*content)) {
        std::string text = joined(*parts, "");
        // Parts without text mean no delta rather than an empty one, and the choice's "message"
        // and "text" are not consulted then.
        if (text.empty()) return std::nullopt;
        return text;
      }
    }
  }
  if (auto content = stringMember(objectMember(choice, "message"), "content")) return content;
  return stringMember(choice, "text");
}

std::optional<std::string> extractOllamaStreamDelta(const nlohmann::json& object) {
  if (auto content = stringMember(objectMember(&object, "message"), "content")) return content;
  return stringMember(&object, "response");
}

}  // namespace tarn::TarnAIChatWire
