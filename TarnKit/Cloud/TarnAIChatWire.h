#pragma once
// The chat wire format of the AI services: the request body, the text of whole and streamed replies,
// the gateway's balance report and the reading of error replies. Pure functions over outside input:
// they never throw on bad content.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Net/HttpResponse.h"
#include "TarnKit/Cloud/TarnAIBillingBalance.h"
#include "TarnKit/Cloud/TarnAIClientError.h"
#include "TarnKit/Cloud/TarnAIConfig.h"

namespace tarn::TarnAIChatWire {

// An error text is cut to this many user-perceived characters.
constexpr std::size_t errorMessageLimit = 300;

// The text as UTF-8, with U+FFFD in place of bytes that are not, so that a request carrying it is
// still written rather than failed (tool outputs, pasted text and file names can hold any bytes).
std::string validUTF8(std::string_view text);

// {"messages":[system, user],"model":...} with "stream" true when streaming, false for a whole
// Ollama request and absent for whole OpenAI-style requests.
std::string requestBody(std::string_view systemPrompt, std::string_view userPrompt, const TarnAIConfig& config,
                        bool stream);

// The error of a reply whose status is outside 200 to 299, from its body (any bytes).
TarnAIClientError parseHTTPError(int statusCode, std::string_view body);

// The status a streamed reply's error event stands for: its integer "status" or "code" (of the
// "error" object, else of the event) when that is an HTTP error status, else 500.
constexpr int streamErrorDefaultStatus = 500;
// The error of a streamed reply that failed after its 200 head: parseHTTPError over the event's
// payload with the status it names.
TarnAIClientError parseStreamError(std::string_view payload);

// Dollars and credits from "veyra_billing" of the object, else from the headers (names in any case).
TarnAIBillingBalance extractBillingBalance(const platform::HttpResponse* http, const nlohmann::json* object);

// A JSON number, or a numeric string read in full after trimming; absent when not finite.
std::optional<double> parseFiniteDouble(const nlohmann::json* value);

// The text of a whole OpenAI-style, Ollama chat or Ollama generate reply, trimmed.
std::optional<std::string> extractNonStreamingContent(const nlohmann::json& object);

// The untrimmed text of one streamed event.
std::optional<std::string> extractOpenAIStreamDelta(const nlohmann::json& object);
std::optional<std::string> extractOllamaStreamDelta(const nlohmann::json& object);

// The body text parsed as one JSON object; absent for anything else.
std::optional<nlohmann::json> parseObject(std::string_view text);

}  // namespace tarn::TarnAIChatWire
