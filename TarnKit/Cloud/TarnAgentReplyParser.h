#pragma once
// Reading the agent model's replies: the reply text and tool calls of the OpenAI-style, Ollama chat and
// Ollama generate forms, native tool calls, the fenced JSON form that models without native tool calls
// write into their text, and the one-line summary of a call for the host's step list. Pure functions
// over outside input: they never throw on bad content.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "TarnKit/Cloud/TarnAgentToolCall.h"

namespace tarn {

class TarnAgentReplyParser {
 public:
  // One model turn: the reply text (possibly empty), the calls read from it and the raw tool-call
  // entries exactly as the server sent them.
  struct SingleTurnResult {
    std::string text;
    std::vector<TarnAgentToolCall> toolCalls;
    std::vector<nlohmann::json> rawToolCalls;
    // "tool_calls" entries that named no function: not calls, and left out of the raw list.
    std::size_t droppedToolCalls = 0;
  };

  // Summaries cut a value to this many user-perceived characters.
  static constexpr std::size_t summaryValueLimit = 36;
  static constexpr std::string_view maskedValue = "\u2022\u2022\u2022\u2022";

  // The first shape that matches: "choices"[0]."message", a top-level "message", a top-level
  // "response" text. None for any other object.
  static std::optional<SingleTurnResult> parseReply(const nlohmann::json& object);

  // The calls of a reply's message object and the "tool_calls" entries they came from, to be echoed
  // back; entries without a function name are left out of both. A missing id becomes a new UUID,
  // written into the echoed entry too; arguments that are no object become empty.
  static std::pair<std::vector<TarnAgentToolCall>, std::vector<nlohmann::json>> parseNativeToolCalls(
      const nlohmann::json& message);

  // A reply that is wholly one ```json fenced object, or one bare object, with a "tool" name and an
  // "arguments" object. Text around the block makes it no call.
  static std::optional<TarnAgentToolCall> parseFallbackJSONToolCall(std::string_view text);

  // "name(a=1, b=text)" from the first two arguments in key order; the values of secret-like names
  // are masked, others cut to summaryValueLimit characters; the bare name without arguments.
  static std::string summarizeCall(const TarnAgentToolCall& call);

  // Names that hold credentials: key, token, secret, password, authorization or cookie, in any
  // letter case and inside longer names (api_key, X-Auth-Token).
  static bool isSecretArgumentName(std::string_view name);
};

}  // namespace tarn
