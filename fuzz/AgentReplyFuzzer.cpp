// Agent model replies are outside input: any bytes, read as a whole reply, as a message's tool calls or
// as text with a fenced tool call, must give calls or none, never a crash. A call never outnumbers the
// raw entries it came from, and a summary never shows the value of a secret-like argument.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnAgentReplyParser.h"

namespace {

using tarn::TarnAgentReplyParser;

void checkSummary(const tarn::TarnAgentToolCall& call) {
  const std::string summary = TarnAgentReplyParser::summarizeCall(call);
  if (summary.rfind(call.name(), 0) != 0) __builtin_trap();
  if (call.arguments().empty()) return;
  // Only the first two arguments are shown, each as key=value.
  std::size_t shown = 0;
  for (const auto& [key, value] : call.arguments()) {
    if (shown++ == 2) break;
    if (!TarnAgentReplyParser::isSecretArgumentName(key)) continue;
    const std::string masked = key + "=" + std::string(TarnAgentReplyParser::maskedValue);
    if (summary.find(masked) == std::string::npos) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto call = TarnAgentReplyParser::parseFallbackJSONToolCall(bytes)) {
    if (call->name().empty()) __builtin_trap();
    checkSummary(*call);
  }
  const std::optional<nlohmann::json> value = platform::JsonReader::parse(bytes);
  if (!value) return 0;
  if (const auto reply = TarnAgentReplyParser::parseReply(*value)) {
    if (reply->toolCalls.size() > reply->rawToolCalls.size()) __builtin_trap();
    for (const auto& call : reply->toolCalls) checkSummary(call);
    (void)TarnAgentReplyParser::parseFallbackJSONToolCall(reply->text);
  }
  const auto [calls, raw] = TarnAgentReplyParser::parseNativeToolCalls(*value);
  if (calls.size() > raw.size()) __builtin_trap();
  for (const auto& call : calls) {
    checkSummary(call);
    for (const auto& [key, argument] : call.arguments()) {
      (void)argument.stringValue();
      (void)argument.intValue();
      (void)argument.boolValue();
    }
  }
  return 0;
}
