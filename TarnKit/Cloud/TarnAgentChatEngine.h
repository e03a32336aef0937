#pragma once
// Runs one user turn of a tool-calling assistant: sends the conversation and the host's tools to the
// configured chat server, hands every tool call the model asks for to the host, feeds the results back
// and repeats until the model answers in plain text, a tool needs the user, or the step limit is
// reached. Understands native OpenAI-style tool calls and the fenced JSON form that models without
// them write into their text. Every model request asks for the whole reply.
//
// The engine is an immutable value and may be shared between threads; the account manager must outlive
// it and its turns. It keeps no state between turns.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpTransport.h"
#include "TarnKit/Cloud/TarnAIConfig.h"
#include "TarnKit/Cloud/TarnAgentChatMessage.h"
#include "TarnKit/Cloud/TarnAgentReplyParser.h"
#include "TarnKit/Cloud/TarnAgentStepRecord.h"
#include "TarnKit/Cloud/TarnAgentToolCall.h"
#include "TarnKit/Cloud/TarnAgentToolDefinition.h"
#include "TarnKit/Cloud/TarnAgentToolResult.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnCreditsAccountManager;

class TarnAgentChatEngine {
 public:
  // Called once after each tool ran; may be called from any thread.
  using StepCallback = std::function<asio::awaitable<void>(TarnAgentStepRecord)>;
  // Runs one tool call for the model; may be called from any thread. A failed tool reports ok false.
  using ToolExecutor = std::function<asio::awaitable<TarnAgentToolResult>(TarnAgentToolCall)>;

  static constexpr std::size_t historyMessageLimit = 10;
  static constexpr std::size_t historyTextLimit = 2400;  // user-perceived characters
  static constexpr std::size_t toolOutputLimit = 6000;   // user-perceived characters
  static constexpr int maxStepsLimit = 14;
  static constexpr double requestTimeoutSeconds = 90;

  TarnAgentChatEngine(std::shared_ptr<platform::HttpTransport> session, TarnCreditsAccountManager& accountManager);

  // The final answer of the turn. Throws, unchanged, the errors of the model requests
  // (TarnAIClientError, TarnCreditsError::notSignedIn for a saved token that may not go to the
  // endpoint, platform::HttpTransportError, platform::JsonEncodingError) and asio::system_error with
  // operation_aborted when the awaiting task is cancelled. Tool results are never errors.
  asio::awaitable<std::string> runAgentLoop(std::string systemPrompt, std::vector<TarnAgentChatMessage> history,
                                            std::string userMessage, std::vector<TarnAgentToolDefinition> tools,
                                            TarnAIConfig config, std::optional<std::string> apiKey, int maxSteps,
                                            StepCallback onToolStep, ToolExecutor executeTool) const;

  // The messages a turn starts with: the system prompt, the usable part of the history and the user's
  // message.
  static std::vector<nlohmann::json> initialMessages(const std::string& systemPrompt,
                                                     const std::vector<TarnAgentChatMessage>& history,
                                                     const std::string& userMessage);

  // One model request for the messages. Throws TarnAIClientError::invalidEndpoint, missingAPIKey,
  // TarnCreditsError::notSignedIn or platform::JsonEncodingError; nothing is sent.
  platform::HttpRequest buildRequest(const std::vector<nlohmann::json>& messages,
                                     const std::vector<nlohmann::json>& tools, const TarnAIConfig& config,
                                     const std::optional<std::string>& apiKey, bool allowTools) const;

  // One model request and its reply, blocking the calling thread; the Ollama retry without tools
  // included. A cancelled handle ends the transfer with platform::HttpTransportError (Kind::cancelled).
  TarnAgentReplyParser::SingleTurnResult sendSingleTurn(
      const std::vector<nlohmann::json>& messages, const std::vector<nlohmann::json>& tools, const TarnAIConfig& config,
      const std::optional<std::string>& apiKey, bool allowTools,
      const std::shared_ptr<platform::HttpCancellation>& cancellation = nullptr) const;

  static std::pair<std::vector<TarnAgentToolCall>, std::vector<nlohmann::json>> parseNativeToolCalls(
      const nlohmann::json& message) {
    return TarnAgentReplyParser::parseNativeToolCalls(message);
  }
  static std::optional<TarnAgentToolCall> parseFallbackJSONToolCall(std::string_view text) {
    return TarnAgentReplyParser::parseFallbackJSONToolCall(text);
  }
  static std::string summarizeCall(const TarnAgentToolCall& call) { return TarnAgentReplyParser::summarizeCall(call); }

  // A display text for any error: the AI client's own text, a hint for an unreachable local server or
  // a failed sign-in, else the error's own description.
  static std::string friendlyErrorMessage(const std::exception& error, TarnLanguage language);
  static std::string friendlyErrorMessage(const std::exception_ptr& error, TarnLanguage language);

 private:
  std::shared_ptr<platform::HttpTransport> session_;
  TarnCreditsAccountManager* accountManager_;
};

}  // namespace tarn
