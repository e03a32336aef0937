/*
 * Runs one user turn as a conversation between a model and the host's tools. runAgentLoop starts
 * from initialMessages, sends the whole message list through sendSingleTurn on a worker, runs the
 * tools that the reply asks for, appends their results and sends again. The growing list is all
 * that the model knows of earlier rounds. The turn ends with a plain answer, a tool that needs the
 * user, the step limit, or an exception, which friendlyErrorMessage can turn into text for
 * display.
 */
#include "TarnKit/Cloud/TarnAgentChatEngine.h"

#include <algorithm>
#include <set>
#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnAIChatWire.h"
#include "TarnKit/Cloud/TarnAIClient.h"
#include "TarnKit/Cloud/TarnAIClientError.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Utilities/TarnAppLogger.h"

namespace tarn {

namespace {

using nlohmann::json;
namespace Text = platform::UnicodeText;

bool isSuccess(long status) { return status >= 200 && status <= 299; }

// Reports cancellation as the operation_aborted error that asio operations use, so callers handle
// one kind of failure.
asio::awaitable<void> throwIfCancelled() {
  const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  if (platform::MainTask::isCancelled(state)) throw asio::system_error(asio::error::operation_aborted);
}

// Lists the offered names so that the model can correct itself; with tools a and b it ends in
// "Available tools: a, b."
std::string unknownToolMessage(const std::string& name, const std::vector<TarnAgentToolDefinition>& tools) {
  std::string text = "Error: there is no tool named \"" + name + "\". Available tools:";
  if (tools.empty()) return text + " none.";
  for (std::size_t index = 0; index < tools.size(); ++index) text += (index == 0 ? " " : ", ") + tools[index].name();
  return text + ".";
}

// Tool outputs may hold any bytes (a file, a page): what is not UTF-8 goes to the model as U+FFFD.
std::string cutToolOutput(const std::string& rawOutput) {
  std::string output = TarnAIChatWire::validUTF8(rawOutput);
  // Counted in graphemes, so the cut never splits a visible character. The truncation mark comes
  // on top of the limit.
  if (Text::graphemeCount(output) <= TarnAgentChatEngine::toolOutputLimit) return output;
  return Text::graphemePrefix(output, TarnAgentChatEngine::toolOutputLimit) + "\n\u2026[truncated]";
}

}  // namespace

// A null session falls back to the shared transport. The account manager is kept as a plain
// pointer, so it must outlive the engine and its copies, including the copy that a running turn
// holds.
TarnAgentChatEngine::TarnAgentChatEngine(std::shared_ptr<platform::HttpTransport> session,
                                         TarnCreditsAccountManager& accountManager)
    : session_(session ? std::move(session) : platform::HttpTransport::shared()), accountManager_(&accountManager) {}

// Puts the system prompt first, then the recent history, then the new message. The new message is
// sent uncut, while history texts are shortened to historyTextLimit graphemes.
std::vector<json> TarnAgentChatEngine::initialMessages(const std::string& systemPrompt,
                                                       const std::vector<TarnAgentChatMessage>& history,
                                                       const std::string& userMessage) {
  std::vector<json> messages;
  // Text that is not UTF-8 goes out with U+FFFD in place of its bad bytes rather than failing the turn.
  messages.push_back(json{{"role", "system"}, {"content", TarnAIChatWire::validUTF8(systemPrompt)}});
  // Keeps the newest entries: three more than the limit gives first = 3. The comparison guards the
  // unsigned subtraction, which would wrap for a short history.
  const std::size_t first = history.size() > historyMessageLimit ? history.size() - historyMessageLimit : 0;
  for (std::size_t index = first; index < history.size(); ++index) {
    const TarnAgentChatMessage& entry = history[index];
    // Skipped entries still count towards the limit, because the window was chosen before this
    // filter; fewer messages than the limit may go out.
    if (entry.isError() || Text::trimmingWhitespaceAndNewlines(entry.text()).empty()) continue;
    const char* role = entry.role() == TarnAgentChatMessage::Role::assistant ? "assistant" : "user";
    messages.push_back(json{
        {"role", role}, {"content", Text::graphemePrefix(TarnAIChatWire::validUTF8(entry.text()), historyTextLimit)}});
  }
  messages.push_back(json{{"role", "user"}, {"content", TarnAIChatWire::validUTF8(userMessage)}});
  return messages;
}

platform::HttpRequest TarnAgentChatEngine::buildRequest(const std::vector<json>& messages,
                                                        const std::vector<json>& tools, const TarnAIConfig& config,
                                                        const std::optional<std::string>& apiKey,
                                                        bool allowTools) const {
  platform::HttpRequest request =
      TarnAIClient::authorizedPost(config, apiKey, *accountManager_, requestTimeoutSeconds, std::nullopt);

  json body = json::object();
  body["model"] = TarnAIChatWire::validUTF8(config.model);
  body["messages"] = json(messages);
  body["stream"] = false;
  // Without allowTools the body has no tool fields at all, which is what the retry in
  // sendSingleTurn relies on. "tool_choice" is left out for Ollama.
  if (allowTools && !tools.empty()) {
    body["tools"] = json(tools);
    if (config.provider != TarnAIProvider::ollamaLocal) body["tool_choice"] = "auto";
  }
  request.body = platform::JsonWriter::write(body);
  return request;
}

// One request and its parsed reply. It blocks until the transfer ends, which is why runAgentLoop
// calls it on a worker; the cancellation object is the way to end it early. Failures leave as
// exceptions: a missing status, a body that is no JSON object and a reply that the parser can't
// read all count as an empty response.
TarnAgentReplyParser::SingleTurnResult TarnAgentChatEngine::sendSingleTurn(
    const std::vector<json>& messages, const std::vector<json>& tools, const TarnAIConfig& config,
    const std::optional<std::string>& apiKey, bool allowTools,
    const std::shared_ptr<platform::HttpCancellation>& cancellation) const {
  const platform::HttpRequest request = buildRequest(messages, tools, config, apiKey, allowTools);
  const platform::HttpResponse response = session_->sendCancellable(request, cancellation);
  if (response.status <= 0) throw TarnAIClientError::emptyResponse();
  // The retry passes allowTools as false, which makes the condition below false the second time,
  // so there is one retry at most and a second failure is thrown.
  if (!isSuccess(response.status)) {
    // Ollama models without tool support answer 400 and name the tools; such a model still chats.
    if (config.provider == TarnAIProvider::ollamaLocal && allowTools && response.status == 400 &&
        Text::lowercased(response.body).find("tool") != std::string::npos)
      return sendSingleTurn(messages, {}, config, apiKey, false, cancellation);
    throw TarnAIChatWire::parseHTTPError(static_cast<int>(response.status), response.body);
  }
  const std::optional<json> object = TarnAIChatWire::parseObject(response.body);
  if (!object) throw TarnAIClientError::emptyResponse();
  if (config.provider == TarnAIProvider::veyraCredits) {
    // Read before the reply is parsed, so a balance is announced even when the reply itself then
    // proves unusable.
    const TarnAIBillingBalance balance = TarnAIChatWire::extractBillingBalance(&response, &*object);
    if (balance.hasAny()) TarnAIClient(session_, *accountManager_, nullptr).notifyBillingUpdate(balance);
  }
  std::optional<TarnAgentReplyParser::SingleTurnResult> result = TarnAgentReplyParser::parseReply(*object);
  if (!result) throw TarnAIClientError::emptyResponse();
  return std::move(*result);
}

// g++ 12 inlines asio's recycling frame allocator into this coroutine and then reports its matching
// delete as mismatched (a false positive; the frame is allocated and freed by the same pair).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<std::string> TarnAgentChatEngine::runAgentLoop(
    std::string systemPrompt, std::vector<TarnAgentChatMessage> history, std::string userMessage,
    std::vector<TarnAgentToolDefinition> tools, TarnAIConfig config, std::optional<std::string> apiKey, int maxSteps,
    StepCallback onToolStep, ToolExecutor executeTool) const {
  // The turn works on its own copy, so the caller's engine may go away once the turn has started.
  const TarnAgentChatEngine engine = *this;
  std::vector<json> messages = initialMessages(systemPrompt, history, userMessage);
  std::vector<json> toolList;
  toolList.reserve(tools.size());
  // The names that the model may call, used both to accept a fallback call and to refuse an
  // unknown one.
  std::set<std::string> offered;
  for (const auto& tool : tools) {
    toolList.push_back(tool.toOpenAIDictionary());
    offered.insert(tool.name());
  }
  // At least one round runs, even when maxSteps is zero or negative, and maxStepsLimit caps larger
  // requests.
  const int limit = std::clamp(maxSteps, 1, maxStepsLimit);

  int steps = 0;
  while (true) {
    co_await throwIfCancelled();
    // The turn's cancellation ends the model's transfer too, so that the server stops generating.
    auto cancellation = std::make_shared<platform::HttpCancellation>();
    // Named, not written inside the co_await: g++ 12 destroys such a closure twice (see runOnWorker).
    std::function<void()> onCancel = [cancellation] { cancellation->cancel(); };
    // Captures copies, so the worker reads its own snapshot of the conversation and shares just
    // the cancellation object with this coroutine.
    auto request = [engine, messages, toolList, config, apiKey, cancellation] {
      return engine.sendSingleTurn(messages, toolList, config, apiKey, true, cancellation);
    };
    TarnAgentReplyParser::SingleTurnResult turn =
        co_await platform::runOnWorker(std::move(request), std::move(onCancel));

    if (turn.droppedToolCalls > 0)
      TarnAppLogger::shared("Veyra")->warn(
          "Dropped " + std::to_string(turn.droppedToolCalls) + " tool call entries without a function name.", "agent");
    std::vector<TarnAgentToolCall> calls = std::move(turn.toolCalls);
    if (calls.empty()) {
      // The JSON-in-text form is for local models without native tool calls; from the others, and for
      // a tool that was never offered, such text is an answer, not a call.
      std::optional<TarnAgentToolCall> fallback;
      if (config.provider == TarnAIProvider::ollamaLocal) {
        fallback = TarnAgentReplyParser::parseFallbackJSONToolCall(turn.text);
        if (fallback && !offered.contains(fallback->name())) fallback.reset();
      }
      if (!fallback) {
        // No calls left means that the turn is over. A blank reply becomes a short localized text,
        // so the caller never gets an empty answer from here.
        std::string answer = Text::trimmingWhitespaceAndNewlines(turn.text);
        if (answer.empty()) answer = tarnText("Done.", "Tamamlandı.");
        co_return answer;
      }
      calls.push_back(std::move(*fallback));
    }

    // Decides how this round is written into the conversation. Native calls are echoed as the
    // model sent them, and each result refers to its call by id. A fallback call was just text, so
    // there is no call for a "tool" message to refer to, and its result goes back as a user
    // message.
    const bool native = !turn.rawToolCalls.empty();
    json assistant = json{{"role", "assistant"}};
    if (native) {
      assistant["tool_calls"] = json(turn.rawToolCalls);
      if (!turn.text.empty()) assistant["content"] = turn.text;
    } else {
      assistant["content"] = turn.text;
    }
    messages.push_back(std::move(assistant));

    // A tool that waits for the user doesn't stop the round: the remaining calls still run, and if
    // several ask, the last one's output becomes the answer.
    std::optional<std::string> pendingAnswer;
    for (const TarnAgentToolCall& call : calls) {
      // Checked before each call, so a cancelled turn starts no further tool.
      co_await throwIfCancelled();
      if (!offered.contains(call.name())) {
        // Never handed to the host: the model learns that the tool does not exist and may try again.
        messages.push_back(json{{"role", "tool"},
                                {"tool_call_id", call.id()},
                                {"name", call.name()},
                                {"content", unknownToolMessage(call.name(), tools)}});
        continue;
      }
      // Calls are awaited one after another, so tools run in the model's order and a later one can
      // build on what an earlier one did.
      const TarnAgentToolResult result = co_await executeTool(call);
      const std::string output = cutToolOutput(result.output());
      TarnAgentStepRecord step(platform::Uuid(), call.name(), TarnAgentReplyParser::summarizeCall(call), result.ok(),
                               platform::Date::now());
      // Awaited too, so the host has taken in this step before the next tool starts.
      co_await onToolStep(std::move(step));
      if (native)
        messages.push_back(
            json{{"role", "tool"}, {"tool_call_id", call.id()}, {"name", call.name()}, {"content", output}});
      else
        messages.push_back(json{{"role", "user"}, {"content", "[Tool result for " + call.name() + "]:\n" + output}});
      // Takes the raw output, not the shortened copy that goes to the model, so the user sees it
      // in full.
      if (result.requiresHumanAction()) pendingAnswer = result.output();
    }
    if (pendingAnswer) co_return std::move(*pendingAnswer);
    // Counts rounds, not calls: a reply with five calls is one step, and a round of unknown tools
    // counts as well. With a limit of 3, the third round's tools still run, but the model is not
    // asked a fourth time to comment on their results.
    if (++steps == limit)
      co_return tarnText(
          "Reached maximum tool steps for this turn. Ask a follow-up to continue.",
          "Bu tur için maksimum araç adımına ulaşıldı. Devam etmek için yeni bir talimat verebilirsiniz.");
  }
}
#pragma GCC diagnostic pop

// Client errors carry their own localized text and are returned first. Everything else is matched
// by words in its lowercased description, and the first matching group wins: a text with both
// "connection refused" and "401" gives the local server hint. A description that matches nothing
// is returned in its original case.
std::string TarnAgentChatEngine::friendlyErrorMessage(const std::exception& error, TarnLanguage language) {
  if (const auto* aiError = dynamic_cast<const TarnAIClientError*>(&error))
    return aiError->localizedDescription(language);
  const auto* creditsError = dynamic_cast<const TarnCreditsError*>(&error);
  const std::string description = creditsError ? creditsError->errorDescription() : std::string(error.what());
  const std::string lower = Text::lowercased(description);
  auto mentions = [&](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
  };
  if (mentions({"11434", "1234", "could not connect", "connection refused"}))
    return tarnText(
        "Could not reach your local AI server (Ollama / LM Studio). Start it or switch to Veyra Credits in "
        "AI Settings.",
        "Yerel AI motoruna (Ollama / LM Studio) ulaşılamadı. Uygulamanın açık olduğundan emin olun veya AI "
        "Ayarları'ndan Veyra Kredisi seçin.",
        language);
  if (mentions({"401", "unauthorized", "invalid_api_key"}))
    return tarnText("Authentication failed. Check your Veyra sign-in or API key in Settings \u2192 AI Assistant.",
                    "Kimlik doğrulama başarısız. Ayarlar \u2192 AI Asistan bölümünden Veyra oturumunuzu veya API "
                    "anahtarınızı kontrol edin.",
                    language);
  return description;
}

// Rethrows to get back at the concrete exception, which the dynamic casts of the other overload
// depend on. A null pointer means no error and gives an empty text; an exception not derived from
// std::exception gets the general sentence below.
std::string TarnAgentChatEngine::friendlyErrorMessage(const std::exception_ptr& error, TarnLanguage language) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return friendlyErrorMessage(failure, language);
  } catch (...) {
  }
  return tarnText("The operation couldn't be completed.", "İşlem tamamlanamadı.", language);
}

}  // namespace tarn
