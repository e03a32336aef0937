/*
 * Runs whole agent turns against HTTP servers on the loopback address and checks what leaves the
 * engine and what comes back. A test scripts the model's replies and builds an engine on the real
 * curl transport. The turn runs through the fixture's run() or through runAgentLoop directly, with
 * callbacks standing in for the host's step display and tools. The test then compares the answer
 * or error, the logged calls and steps, and the recorded request bodies. The default store and the
 * billing receiver are process-wide, so the fixture sets them before a test and clears them
 * afterwards.
 */
#include "TarnKit/Cloud/TarnAgentChatEngine.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Net/CurlHttpTransport.h"
#include "Platform/Net/HttpTransportError.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnAIChatWire.h"
#include "TarnKit/Cloud/TarnAIClient.h"
#include "TarnKit/Cloud/TarnAIClientError.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/Cloud/FakeChatStreamServer.h"

namespace tarn {
namespace {

using nlohmann::json;
using strevio::test::FakeHttpAnswer;
using strevio::test::FakeHttpRequest;
using strevio::test::FakeHttpServer;
using E = TarnAIClientError;
using V = AnySendableValue;

// The scripted route and the endpoint handed to the engine are both built from this path, so a
// scripted reply is reached only when the engine posts to the configured URL as it stands.
constexpr const char* kChatPath = "/v1/chat/completions";
// Running out of steps counts as an ordinary answer with this text, not as an error, so tests
// compare it with TurnOutcome::answer.
const std::string kLimitText = "Reached maximum tool steps for this turn. Ask a follow-up to continue.";

// A chat server on 127.0.0.1 that gives its scripted answers one after the other, the last one again
// once the list is used up. The real libcurl transport carries every request; before each one the
// transport puts the next answer in place.
class SequencedChatServer {
 public:
  // The list becomes a deque because prepareNext takes answers from the front. With an empty list
  // nothing is ever scripted.
  explicit SequencedChatServer(std::vector<FakeHttpAnswer> answers) : answers_(answers.begin(), answers.end()) {}

  std::string endpoint() const { return server_.baseURL() + kChatPath; }
  std::vector<FakeHttpRequest> requests() const { return server_.requests(); }
  // Keeps the order of requests(), so bodies()[1] is what the engine sent after the first reply.
  // json::parse throws on malformed text, so a request whose body is not valid JSON fails the test
  // here.
  std::vector<json> bodies() const {
    std::vector<json> out;
    for (const auto& request : requests()) out.push_back(json::parse(request.body));
    return out;
  }
  // The transport keeps a reference to this server, so the server must outlive each engine that
  // uses it. Tests declare the server before the engine, and locals are destroyed in reverse
  // order.
  std::shared_ptr<platform::HttpTransport> transport() { return std::make_shared<Transport>(*this); }

 private:
  class Transport : public platform::HttpTransport {
   public:
    explicit Transport(SequencedChatServer& owner) : owner_(owner) {}
    // Scripting has to come before the transfer, or the request could reach the server while the
    // previous answer is still in place. The lock in prepareNext covers the choice of the answer
    // and not the transfer, so this relies on a turn sending its requests one after the other.
    platform::HttpResponse send(const platform::HttpRequest& request) override {
      owner_.prepareNext();
      return curl_.send(request);
    }

   private:
    SequencedChatServer& owner_;
    platform::CurlHttpTransport curl_;
  };

  void prepareNext() {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return;
    server_.script("POST", kChatPath, answers_.front());
    // The last answer stays in the deque. With answers A and B, the first send scripts A and drops
    // it, the second scripts B and keeps it, and a third scripts B again. Tests of the step limit
    // use this to get a model that asks for tools without end.
    if (answers_.size() > 1) answers_.pop_front();
  }

  FakeHttpServer server_;
  std::mutex mutex_;
  std::deque<FakeHttpAnswer> answers_;
};

FakeHttpAnswer ok(const json& body) { return {200, body.dump(), {}}; }

// Wraps one message the way a chat completion does, as the single entry of "choices". json::array
// is spelled out because nlohmann/json otherwise guesses from the braces whether a list is an
// array or an object.
json openAIReply(const json& message) { return json{{"choices", json::array({json{{"message", message}}})}}; }

// The arguments go in as given: a C++ string becomes JSON text inside a string, while a json
// object stays an object. Tests pass both forms because the engine has to read both.
json nativeCall(const std::string& id, const std::string& name, const json& arguments) {
  return json{{"id", id}, {"type", "function"}, {"function", {{"name", name}, {"arguments", arguments}}}};
}

// What the host saw during one turn.
struct TurnLog {
  // A call is logged before its tool runs, a step when the engine reports it. After a tool that
  // throws, calls therefore holds one entry more than steps.
  std::vector<TarnAgentToolCall> calls;
  std::vector<TarnAgentStepRecord> steps;
};

// After run() exactly one of the two is set: answer when the loop returned, error when it threw.
struct TurnOutcome {
  std::optional<std::string> answer;
  std::exception_ptr error;
};

class TarnAgentChatEngineTests : public testing::Test {
 protected:
  // The in-memory store keeps the user's real settings out of the test, and unsetting the
  // variables keeps values from the calling shell from reaching the code under test.
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    for (const char* name : {"VEYRA_API_URL", "VEYRA_ACCOUNT_DIR", "KESTROW_ACCOUNT_DIR"}) ::unsetenv(name);
    TarnAIClient::setStoreBillingReceiver(nullptr);
  }
  // A receiver may capture a test's locals by reference, as the balance test does, so it must be
  // gone before another test can trigger it.
  void TearDown() override {
    TarnAIClient::setStoreBillingReceiver(nullptr);
    platform::UserDefaults::replaceStandard(nullptr);
  }

  // Creates the manager on first use. The gateway argument counts only on that first call and is
  // ignored afterwards, so a test that needs a particular gateway must pass it before it calls
  // manager() without one.
  TarnCreditsAccountManager& manager(const std::string& gateway = "http://127.0.0.1:9") {
    if (!manager_)
      manager_ = std::make_unique<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt, gateway);
    return *manager_;
  }

  // One turn on the main queue. Each tool answers with the result the function gives.
  TurnOutcome run(const TarnAgentChatEngine& engine, const TarnAIConfig& config, std::optional<std::string> apiKey,
                  int maxSteps, std::function<TarnAgentToolResult(const TarnAgentToolCall&)> tool,
                  std::vector<TarnAgentChatMessage> history = {},
                  std::vector<TarnAgentToolDefinition> tools = defaultTools()) {
    TurnOutcome outcome;
    // The coroutine belongs to a lambda that captures by reference, so the lambda and the
    // parameters must live until it ends. They do, because runUntilComplete below returns only
    // when the turn is over.
    auto body = [&]() -> asio::awaitable<void> {
      try {
        outcome.answer = co_await engine.runAgentLoop(
            "You are helpful.", std::move(history), "What is the weather?", std::move(tools), config, std::move(apiKey),
            maxSteps,
            [this](TarnAgentStepRecord step) -> asio::awaitable<void> {
              log_.steps.push_back(std::move(step));
              co_return;
            },
            [this, tool](TarnAgentToolCall call) -> asio::awaitable<TarnAgentToolResult> {
              // Logged before the tool is called, so that a call whose tool throws still shows up
              // in the log.
              log_.calls.push_back(call);
              co_return tool(call);
            });
      } catch (...) {
        // Held instead of rethrown, so that a test can ask for the error's type with errorOf and
        // still inspect the logs and the server's requests.
        outcome.error = std::current_exception();
      }
    };
    platform::MainQueue::runUntilComplete(body());
    return outcome;
  }

  // One tool with a parameter schema and one without. Their order matters: tests compare the sent
  // tool list, and the text naming the available tools, in this order.
  static std::vector<TarnAgentToolDefinition> defaultTools() {
    return {
        TarnAgentToolDefinition("weather", "Reads the forecast",
                                {{"type", V::string("object")},
                                 {"properties", V::object({{"city", V::object({{"type", V::string("string")}})}})}}),
        TarnAgentToolDefinition("open_page", "Opens a page", {})};
  }
  // Tools without parameters, for turns that only need the names offered.
  static std::vector<TarnAgentToolDefinition> toolsNamed(std::initializer_list<const char*> names) {
    // The named tools are added after the default ones, so a test can still call weather next to
    // its own tools.
    std::vector<TarnAgentToolDefinition> tools = defaultTools();
    for (const char* name : names) tools.emplace_back(name, "A tool", V::Object{});
    return tools;
  }
  static TarnAIConfig config(TarnAIProvider provider, const std::string& endpoint) {
    return TarnAIConfig::make(provider, endpoint, std::string("model-x"));
  }
  static TarnAgentChatMessage message(TarnAgentChatMessage::Role role, std::string text, bool isError = false) {
    return TarnAgentChatMessage(platform::Uuid(), role, std::move(text), {}, isError, platform::Date::now());
  }

  // Declared before manager_ so that it is destroyed after it: the manager works in a directory
  // under this home.
  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  std::unique_ptr<TarnCreditsAccountManager> manager_;
  // Grows over successive run() calls on the same fixture. Tests that loop over rows and count
  // calls or steps reset it first.
  TurnLog log_;
};

// Gives a copy of the held error if it is an Error. No error and an error of another type both
// give nullopt, so comparing the result with an expected error fails in either case.
template <typename Error>
std::optional<Error> errorOf(const TurnOutcome& outcome) {
  if (!outcome.error) return std::nullopt;
  try {
    std::rethrow_exception(outcome.error);
  } catch (const Error& error) {
    return error;
  } catch (...) {
  }
  return std::nullopt;
}

// MARK: - Conversations

TEST_F(TarnAgentChatEngineTests, OpenAIConversationWithTwoNativeToolCallsAndAFinalAnswer) {
  // The first call carries its arguments as JSON text, the second as an object. Both must reach
  // the host as the same kind of argument map, and both must go back to the model in the form they
  // came in.
  const json firstCalls = json::array({nativeCall("call_a", "weather", R"({"city":"Ankara","days":3})"),
                                       nativeCall("call_b", "open_page", json{{"url", "https://example.com/a"}})});
  SequencedChatServer server(
      {ok(openAIReply(json{{"role", "assistant"}, {"content", nullptr}, {"tool_calls", firstCalls}})),
       ok(openAIReply(json{{"content", "  Sunny in Ankara.\n"}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  // The key has spaces and a line break around it, which must not end up in the Authorization
  // header. The tool reports success for weather and failure for open_page, so the two steps
  // differ in ok().
  const TurnOutcome outcome = run(
      engine, config(TarnAIProvider::openAI, server.endpoint()), " sk-test \n", 6,
      [](const TarnAgentToolCall& call) { return TarnAgentToolResult(call.name() == "weather", "out:" + call.name()); },
      {message(TarnAgentChatMessage::Role::user, "Hi"), message(TarnAgentChatMessage::Role::assistant, "Hello!")});

  ASSERT_EQ(outcome.answer, "Sunny in Ankara.");
  ASSERT_EQ(log_.calls.size(), 2u);
  EXPECT_EQ(log_.calls[0],
            TarnAgentToolCall("call_a", "weather", {{"city", V::string("Ankara")}, {"days", V::number(3)}}));
  EXPECT_EQ(log_.calls[1], TarnAgentToolCall("call_b", "open_page", {{"url", V::string("https://example.com/a")}}));
  ASSERT_EQ(log_.steps.size(), 2u);
  EXPECT_EQ(log_.steps[0].toolName(), "weather");
  // A summary is the tool's name with key=value pairs in parentheses. The number 3 is written as
  // 3, without a decimal part.
  EXPECT_EQ(log_.steps[0].summary(), "weather(city=Ankara, days=3)");
  EXPECT_TRUE(log_.steps[0].ok());
  EXPECT_EQ(log_.steps[1].summary(), "open_page(url=https://example.com/a)");
  EXPECT_FALSE(log_.steps[1].ok());
  EXPECT_NE(log_.steps[0].id(), log_.steps[1].id());
  // Compares the distance to now in both directions, with a minute of room for slow machines.
  EXPECT_LT(std::abs(log_.steps[0].timestamp().timeIntervalSince(platform::Date::now())), 60);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, kChatPath);
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The app header belongs to the credits provider and must not go to other services.
    EXPECT_EQ(request.header("X-Veyra-App"), std::nullopt);
    EXPECT_EQ(request.header("Accept"), "*/*");  // only the transport's default
  }
  const auto bodies = server.bodies();
  const json toolList = json::array({defaultTools()[0].toOpenAIDictionary(), defaultTools()[1].toOpenAIDictionary()});
  for (const auto& body : bodies) {
    EXPECT_EQ(body["model"], "model-x");
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["tools"], toolList);
    EXPECT_EQ(body["tool_choice"], "auto");
  }
  // The order is system prompt, history from old to new, then the new user text.
  EXPECT_EQ(bodies[0]["messages"], json::parse(R"([{"role":"system","content":"You are helpful."},
      {"role":"user","content":"Hi"},{"role":"assistant","content":"Hello!"},
      {"role":"user","content":"What is the weather?"}])"));
  const json& second = bodies[1]["messages"];
  // Seven entries: the four of the first request, the assistant message with both calls, and one
  // tool result for each call. A result names its call through tool_call_id, so it has to follow
  // the message that made the call.
  ASSERT_EQ(second.size(), 7u);
  // The raw entries go back unchanged; a null content is not sent.
  EXPECT_EQ(second[4], (json{{"role", "assistant"}, {"tool_calls", firstCalls}}));
  EXPECT_EQ(second[5],
            (json{{"role", "tool"}, {"tool_call_id", "call_a"}, {"name", "weather"}, {"content", "out:weather"}}));
  // open_page reported failure, yet its output goes to the model just like a success, with no mark
  // added.
  EXPECT_EQ(second[6],
            (json{{"role", "tool"}, {"tool_call_id", "call_b"}, {"name", "open_page"}, {"content", "out:open_page"}}));
}

TEST_F(TarnAgentChatEngineTests, OllamaFencedFallbackCallGoesBackAsAUserMessage) {
  const std::string fenced = "```json\n{\"tool\": \"weather\", \"arguments\": {\"city\": \"Izmir\"}}\n```";
  // Ollama's shape has "message" at the top level instead of inside "choices".
  SequencedChatServer server({ok(json{{"message", {{"role", "assistant"}, {"content", fenced}}}}),
                              ok(json{{"message", {{"role", "assistant"}, {"content", "Rain in Izmir."}}}})});
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome = run(engine, config(TarnAIProvider::ollamaLocal, server.endpoint()), "ignored-key", 6,
                                  [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, "rain, 14C"); });
  ASSERT_EQ(outcome.answer, "Rain in Izmir.");
  ASSERT_EQ(log_.calls.size(), 1u);
  EXPECT_EQ(log_.calls[0].name(), "weather");
  EXPECT_EQ(log_.calls[0].arguments(), (V::Object{{"city", V::string("Izmir")}}));
  ASSERT_EQ(log_.steps.size(), 1u);
  EXPECT_EQ(log_.steps[0].summary(), "weather(city=Izmir)");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // A key is passed to run() above, but the local provider must not send it.
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
  const auto bodies = server.bodies();
  EXPECT_TRUE(bodies[0].contains("tools"));
  // Ollama gets the tool list but no tool_choice, unlike the OpenAI provider.
  EXPECT_FALSE(bodies[0].contains("tool_choice"));
  const json& messages = bodies[1]["messages"];
  // Four entries: system, user, the assistant's text and the tool result.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2], (json{{"role", "assistant"}, {"content", fenced}}));
  // A call written as plain text has no entry in tool_calls that a "tool" message could answer.
  // The result therefore goes back as user text, with a label naming the tool.
  EXPECT_EQ(messages[3], (json{{"role", "user"}, {"content", "[Tool result for weather]:\nrain, 14C"}}));
}

TEST_F(TarnAgentChatEngineTests, OllamaRetriesOnceWithoutToolsWhenTheModelRefusesThem) {
  // The refusal is recognised by status 400 together with a mention of tools in any letter case,
  // here "Tools".
  SequencedChatServer server({{400, R"({"error":"registry.ollama.ai/library/gemma does not support Tools"})", {}},
                              ok(json{{"message", {{"content", " Plain answer "}}}})});
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome = run(engine, config(TarnAIProvider::ollamaLocal, server.endpoint()), std::nullopt, 3,
                                  [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, ""); });
  ASSERT_EQ(outcome.answer, "Plain answer");
  const auto bodies = server.bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_TRUE(bodies[0].contains("tools"));
  EXPECT_FALSE(bodies[1].contains("tools"));
  EXPECT_FALSE(bodies[1].contains("tool_choice"));
  // The retry repeats the same conversation. Only the tool members are left out.
  EXPECT_EQ(bodies[1]["messages"], bodies[0]["messages"]);
}

TEST_F(TarnAgentChatEngineTests, RefusalsThatAreNoOllamaToolRefusalThrowTheParsedError) {
  // Each of the first three rows misses one condition for the retry: the status is 500 instead of
  // 400, the provider is not Ollama, or the text does not mention tools. The last row meets them
  // all, so a second request goes out. The server repeats its single answer and that refusal ends
  // the turn, which makes two requests and not an endless series.
  const struct {
    TarnAIProvider provider;
    int status;
    std::string body;
    std::size_t requests;
  } rows[] = {
      {TarnAIProvider::ollamaLocal, 500, R"({"error":"tools are broken"})", 1},
      {TarnAIProvider::openAI, 400, R"({"error":{"message":"tools unsupported"}})", 1},
      {TarnAIProvider::ollamaLocal, 400, R"({"error":"bad request"})", 1},
      // The retry goes without tools; its own refusal is thrown.
      {TarnAIProvider::ollamaLocal, 400, R"({"error":"no TOOL support"})", 2},
  };
  for (const auto& row : rows) {
    SequencedChatServer server({{row.status, row.body, {}}});
    const TarnAgentChatEngine engine(server.transport(), manager());
    const TurnOutcome outcome = run(engine, config(row.provider, server.endpoint()), "k", 3,
                                    [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, ""); });
    // The expected error comes from the wire parser itself, so this checks that the engine passes
    // on the parsed error without pinning its wording.
    EXPECT_EQ(errorOf<E>(outcome), TarnAIChatWire::parseHTTPError(row.status, row.body)) << row.body;
    EXPECT_EQ(server.requests().size(), row.requests) << row.body;
  }
}

TEST_F(TarnAgentChatEngineTests, AToolThatThrowsEndsTheTurnWithItsError) {
  // Two calls in one reply, so the test can see that the second is not run once the first has
  // thrown.
  SequencedChatServer server({ok(openAIReply(
      json{{"tool_calls", json::array({nativeCall("1", "weather", "{}"), nativeCall("2", "open_page", "{}")})}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome =
      run(engine, config(TarnAIProvider::openAI, server.endpoint()), "k", 5,
          [](const TarnAgentToolCall&) -> TarnAgentToolResult { throw std::runtime_error("tool crashed"); });
  const auto error = errorOf<std::runtime_error>(outcome);
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->what(), "tool crashed");
  EXPECT_EQ(log_.calls.size(), 1u);
  // A step is reported only after its tool has returned, so a tool that throws leaves none.
  EXPECT_TRUE(log_.steps.empty());
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(TarnAgentChatEngineTests, AFailedToolIsReportedToTheModelNotThrown) {
  SequencedChatServer server({ok(openAIReply(json{{"tool_calls", json::array({nativeCall("1", "weather", "{}")})}})),
                              ok(openAIReply(json{{"content", "The tool failed."}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome = run(engine, config(TarnAIProvider::openAI, server.endpoint()), "k", 5,
                                  [](const TarnAgentToolCall&) { return TarnAgentToolResult(false, "city unknown"); });
  EXPECT_EQ(outcome.answer, "The tool failed.");
  ASSERT_EQ(log_.steps.size(), 1u);
  EXPECT_FALSE(log_.steps[0].ok());
  // The failed result's output is the content the model sees, and the loop goes on to a second
  // request.
  EXPECT_EQ(server.bodies()[1]["messages"].back()["content"], "city unknown");
}

TEST_F(TarnAgentChatEngineTests, TheStepLimitIsClampedAndTheLastTurnsToolsRun) {
  // The limit is held between 1 and 14: 0 and -5 become 1, 100 becomes 14, and values within the
  // range stay as they are.
  const struct {
    int maxSteps;
    std::size_t requests;
  } rows[] = {{2, 2}, {1, 1}, {0, 1}, {-5, 1}, {100, 14}, {14, 14}};
  for (const auto& row : rows) {
    log_ = {};
    // With a single scripted reply the model asks for a tool each time, so nothing but the step
    // limit can end the turn.
    SequencedChatServer server(
        {ok(openAIReply(json{{"tool_calls", json::array({nativeCall("1", "weather", "{}")})}}))});
    const TarnAgentChatEngine engine(server.transport(), manager());
    const TurnOutcome outcome = run(engine, config(TarnAIProvider::openAI, server.endpoint()), "k", row.maxSteps,
                                    [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, "again"); });
    EXPECT_EQ(outcome.answer, kLimitText) << row.maxSteps;
    EXPECT_EQ(server.requests().size(), row.requests) << row.maxSteps;
    // Steps equal requests because the calls in the last permitted reply still run before the
    // limit text is returned. With a limit of 2 that is two requests and two steps.
    EXPECT_EQ(log_.steps.size(), row.requests) << row.maxSteps;
  }
}

TEST_F(TarnAgentChatEngineTests, StepSummariesNeverShowSecrets) {
  // Three arguments, of which the summary below shows two: zeta, the last in key order, is left
  // out.
  const json arguments = {{"Authorization", "Bearer abc"}, {"api_key", "sk-123"}, {"zeta", "later"}};
  const json cookies = {{"session_cookie", "c=1"}, {"X-Auth-Token", "t-9"}};
  SequencedChatServer server(
      {ok(openAIReply(json{{"tool_calls", json::array({nativeCall("1", "login", arguments.dump()),
                                                       nativeCall("2", "fetch", cookies)})}})),
       ok(openAIReply(json{{"content", "done"}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome = run(
      engine, config(TarnAIProvider::openAI, server.endpoint()), "k", 5,
      [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, "ok"); }, {}, toolsNamed({"login", "fetch"}));
  ASSERT_EQ(outcome.answer, "done");
  ASSERT_EQ(log_.steps.size(), 2u);
  // The mask is four bullets whatever the length of the value, so the length is not given away
  // either.
  EXPECT_EQ(log_.steps[0].summary(), "login(Authorization=\u2022\u2022\u2022\u2022, api_key=\u2022\u2022\u2022\u2022)");
  // Keys appear in byte order, not in the order they were written: "X" (0x58) sorts before "s"
  // (0x73).
  EXPECT_EQ(log_.steps[1].summary(),
            "fetch(X-Auth-Token=\u2022\u2022\u2022\u2022, session_cookie=\u2022\u2022\u2022\u2022)");
  // The tool itself gets the real values.
  EXPECT_EQ(log_.calls[0].arguments().at("api_key"), V::string("sk-123"));
}

// MARK: - Turn endings

TEST_F(TarnAgentChatEngineTests, AnEmptyFinalReplyEndsWithDone) {
  const struct {
    const char* language;
    const char* expected;
  } rows[] = {{"en", "Done."}, {"tr", "Tamamlandı."}};
  for (const auto& row : rows) {
    // Set before the turn starts, because the engine takes the language of its closing word from
    // the default store.
    defaults_->set(TarnLanguage::defaultsKey, std::string(row.language));
    // The reply is nothing but whitespace, so trimming leaves an empty text and the localized word
    // takes its place.
    SequencedChatServer server({ok(openAIReply(json{{"content", " \n "}}))});
    const TarnAgentChatEngine engine(server.transport(), manager());
    const TurnOutcome outcome = run(engine, config(TarnAIProvider::openAI, server.endpoint()), "k", 5,
                                    [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, ""); });
    EXPECT_EQ(outcome.answer, row.expected);
  }
}

TEST_F(TarnAgentChatEngineTests, LongToolOutputsAreCutForTheModelButNotForTheUser) {
  // 6001 user-perceived characters, each two code points.
  std::string output;
  // "e" plus a combining acute accent is three bytes and two code points but one character to the
  // reader. The 6001 characters exceed the limit by just one; a limit counted in bytes or code
  // points would cut much earlier and fail the comparison.
  for (int i = 0; i < 6001; ++i) output += "e\xcc\x81";
  const std::string cut = platform::UnicodeText::graphemePrefix(output, 6000) + "\n\u2026[truncated]";
  // The added suffix is 13 characters: the line break, the ellipsis and the 11 characters of
  // "[truncated]". The limit applies to the kept output, so the whole text sent is a little longer
  // than 6000.
  ASSERT_EQ(platform::UnicodeText::graphemeCount(cut), 6000u + 13u);

  SequencedChatServer server({ok(openAIReply(json{{"tool_calls", json::array({nativeCall("1", "weather", "{}")})}})),
                              ok(openAIReply(json{{"tool_calls", json::array({nativeCall("2", "ask", "{}"),
                                                                              nativeCall("3", "other", "{}")})}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome = run(
      engine, config(TarnAIProvider::openAI, server.endpoint()), "k", 5,
      [&](const TarnAgentToolCall& call) {
        // The third argument marks the result as needing the user. Such a result ends the turn
        // after the current batch of calls, and its output becomes the answer.
        if (call.name() == "ask") return TarnAgentToolResult(true, output, true);
        return TarnAgentToolResult(true, call.name() == "weather" ? output : "short");
      },
      {}, toolsNamed({"ask", "other"}));
  // The tool needing the user gives its whole output; the call after it still runs.
  EXPECT_EQ(outcome.answer, output);
  EXPECT_EQ(log_.calls.size(), 3u);
  EXPECT_EQ(log_.steps.size(), 3u);
  const auto bodies = server.bodies();
  // The first request brings the weather call and the second brings ask and other. No third
  // follows, since the turn ends with the output meant for the user.
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1]["messages"].back()["content"], cut);
}

TEST_F(TarnAgentChatEngineTests, TheLastToolNeedingTheUserGivesTheAnswer) {
  SequencedChatServer server(
      {ok(openAIReply(json{{"tool_calls", json::array({nativeCall("1", "a", "{}"), nativeCall("2", "b", "{}"),
                                                       nativeCall("3", "c", "{}")})}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome = run(
      engine, config(TarnAIProvider::openAI, server.endpoint()), "k", 5,
      [](const TarnAgentToolCall& call) {
        // Needs the user for a and b but not for c. The answer must come from b, the last result
        // that needs the user, and not from c, the last one that ran.
        return TarnAgentToolResult(true, "need " + call.name(), call.name() != "c");
      },
      {}, toolsNamed({"a", "b", "c"}));
  EXPECT_EQ(outcome.answer, "need b");
  EXPECT_EQ(server.requests().size(), 1u);
}

// MARK: - History and requests

TEST_F(TarnAgentChatEngineTests, HistoryKeepsTheLastTenUsableMessagesCut) {
  using Role = TarnAgentChatMessage::Role;
  std::vector<TarnAgentChatMessage> history;
  for (int i = 0; i < 15; ++i)
    history.push_back(message(i % 2 ? Role::assistant : Role::user, "m" + std::to_string(i)));
  // m7 is marked as an error and m9 becomes blank. Both lie within the last ten messages, m5 to
  // m14, so the test shows what happens to unusable entries inside that window.
  history[7].setIsError(true);
  history[9].setText("   \n\t");
  std::string longText;
  // A flag is two code points and eight bytes but one character, so a cut counted in another unit,
  // or made inside a flag, would show up in the count below.
  for (int i = 0; i < 2500; ++i) longText += "\U0001F1F9\U0001F1F7";
  history[14].setText(" " + longText);

  const std::vector<json> messages = TarnAgentChatEngine::initialMessages("", history, "now");
  // The window is taken first and filtered afterwards: the last ten messages minus m7 and m9 leave
  // eight. Filtering first would have reached back to m3 to fill the ten. The system message and
  // the new user text make up the rest.
  ASSERT_EQ(messages.size(), 1u + 8u + 1u);
  EXPECT_EQ(messages.front(), (json{{"role", "system"}, {"content", ""}}));
  std::vector<std::string> contents;
  // There are ten messages, so i runs from 1 to 7. The bound leaves out index 8, the long m14
  // checked separately below, and index 9, the new user text.
  for (std::size_t i = 1; i + 2 < messages.size(); ++i) contents.push_back(messages[i]["content"]);
  EXPECT_EQ(contents, (std::vector<std::string>{"m5", "m6", "m8", "m10", "m11", "m12", "m13"}));
  EXPECT_EQ(messages[1]["role"], "assistant");
  EXPECT_EQ(messages[2]["role"], "user");
  const std::string cutText = messages[8]["content"];
  // The text was a space and 2500 flags, 2501 characters in all. What remains is the space and
  // 2399 flags.
  EXPECT_EQ(platform::UnicodeText::graphemeCount(cutText), 2400u);
  EXPECT_EQ(cutText.substr(0, 1), " ");  // cut, not trimmed
  EXPECT_EQ(messages.back(), (json{{"role", "user"}, {"content", "now"}}));
}

TEST_F(TarnAgentChatEngineTests, RequestsCarryEachProvidersCredentialsAndTheirTimeOut) {
  const std::string base = "http://127.0.0.1:9/chat";
  // This first call sets the gateway for the whole test, and the plain manager() on the next line
  // returns the same object with the token saved in it.
  manager(base).saveToken("saved-token");
  const TarnAgentChatEngine engine(std::make_shared<platform::CurlHttpTransport>(), manager());
  const std::string app = TarnCreditsAccountManager::currentAppHeader();
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // The local provider drops the key, OpenAI trims it, and the credits provider prefers a typed
  // key. In the last row the typed key is blank, so the saved token is used instead.
  const struct {
    TarnAIProvider provider;
    std::optional<std::string> key;
    Headers headers;
  } rows[] = {
      {TarnAIProvider::ollamaLocal, std::string("ignored"), {{"Content-Type", "application/json"}}},
      {TarnAIProvider::openAI,
       std::string(" k \n"),
       {{"Content-Type", "application/json"}, {"Authorization", "Bearer k"}}},
      {TarnAIProvider::veyraCredits,
       std::string(" own "),
       {{"Content-Type", "application/json"}, {"Authorization", "Bearer own"}, {"X-Veyra-App", app}}},
      {TarnAIProvider::veyraCredits,
       std::string("  "),
       {{"Content-Type", "application/json"}, {"Authorization", "Bearer saved-token"}, {"X-Veyra-App", app}}},
  };
  const std::vector<json> messages = {json{{"role", "user"}, {"content", "a/b"}}};
  const std::vector<json> tools = {defaultTools()[1].toOpenAIDictionary()};
  for (const auto& row : rows) {
    // buildRequest only assembles the request, so nothing goes over the network here.
    const platform::HttpRequest request =
        engine.buildRequest(messages, tools, config(row.provider, base), row.key, true);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, base);
    EXPECT_EQ(request.timeoutSeconds, 90);
    // Compares the whole list, so an additional header or a changed order fails too.
    EXPECT_EQ(request.headers, row.headers) << row.provider.rawValue();
    const json body = json::parse(*request.body);
    EXPECT_EQ(body.contains("tool_choice"), row.provider != TarnAIProvider::ollamaLocal);
    // Without tools allowed, or with none, neither member is sent.
    for (const bool allow : {false, true}) {
      // With allow false the tools are passed but forbidden; with allow true the list is empty.
      // The whole body is compared, so the test also notices any other member being added.
      const json bare = json::parse(
          *engine
               .buildRequest(messages, allow ? std::vector<json>{} : tools, config(row.provider, base), row.key, allow)
               .body);
      EXPECT_EQ(bare, (json{{"model", "model-x"}, {"messages", messages}, {"stream", false}}));
    }
  }
}

TEST_F(TarnAgentChatEngineTests, MissingCredentialsAndBadEndpointsSendNothing) {
  SequencedChatServer server({ok(openAIReply(json{{"content", "never"}}))});
  // The gateway matches the endpoint but no token is saved, so the credits row has nothing to fall
  // back on and ends in missingAPIKey.
  const TarnAgentChatEngine engine(server.transport(), manager(server.endpoint()));
  // A key of blanks counts as missing. The local provider needs no key, so its row gets as far as
  // the address and fails on the space in the host name. The last row has a key but an empty
  // address.
  const struct {
    TarnAIConfig config;
    std::optional<std::string> key;
    E expected;
  } rows[] = {
      {config(TarnAIProvider::openAI, server.endpoint()), std::nullopt, E::missingAPIKey()},
      {config(TarnAIProvider::openAI, server.endpoint()), std::string(" \n"), E::missingAPIKey()},
      {config(TarnAIProvider::veyraCredits, server.endpoint()), std::nullopt, E::missingAPIKey()},
      {config(TarnAIProvider::ollamaLocal, "http://bad host/"), std::nullopt, E::invalidEndpoint()},
      {config(TarnAIProvider::openAI, ""), std::string("k"), E::invalidEndpoint()},
  };
  for (const auto& row : rows) {
    const TurnOutcome outcome =
        run(engine, row.config, row.key, 3, [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, ""); });
    EXPECT_EQ(errorOf<E>(outcome), row.expected) << row.config.endpointURL;
  }
  // One server serves the whole table, so a request sent by any row would show here.
  EXPECT_TRUE(server.requests().empty());
}

// The saved gateway token goes only to https or a loopback address; a key the user typed goes anywhere.
TEST_F(TarnAgentChatEngineTests, CredentialsStayOffPlainRemoteAddresses) {
  const std::string remote = "http://gateway.example/chat";
  // The manager's gateway and the configured endpoint are the same address, which leaves plain
  // http to a remote host as the reason for the refusal.
  manager(remote).saveToken("saved-token");
  const TarnAgentChatEngine engine(std::make_shared<platform::CurlHttpTransport>(), manager());
  const std::vector<json> messages = {json{{"role", "user"}, {"content", "hi"}}};
  try {
    engine.buildRequest(messages, {}, config(TarnAIProvider::veyraCredits, remote), std::nullopt, true);
    // Reached only if buildRequest did not throw. An exception of another type is not caught here
    // and fails the test as well.
    ADD_FAILURE() << "the saved token was put on a plain remote request";
  } catch (const TarnCreditsError& error) {
    EXPECT_EQ(error, TarnCreditsError::notSignedIn());
  }
  // Nor does the user's own key; over https it goes.
  try {
    // For the credits provider a typed key is refused on a plain remote address too, but with
    // invalidEndpoint, where the saved token gives notSignedIn.
    engine.buildRequest(messages, {}, config(TarnAIProvider::veyraCredits, remote), "own-key", true);
    ADD_FAILURE() << "the own key was put on a plain remote request";
  } catch (const TarnAIClientError& error) {
    EXPECT_EQ(error, TarnAIClientError::invalidEndpoint());
  }
  const platform::HttpRequest own = engine.buildRequest(
      messages, {}, config(TarnAIProvider::veyraCredits, "https://gateway.example/chat"), "own-key", true);
  // Index 1 is Authorization because Content-Type comes first.
  EXPECT_EQ(own.headers.at(1), (std::pair<std::string, std::string>{"Authorization", "Bearer own-key"}));
}

TEST_F(TarnAgentChatEngineTests, RepliesOfNoKnownShapeAreEmptyResponses) {
  // These arrive with status 200, so they are not HTTP errors. {"response":5} is among them
  // because "response" counts as an answer only when it holds a string, as the balance test's "r"
  // does.
  for (const char* body : {"not json", "[1,2]", R"({"choices":[]})", R"({"response":5})", ""}) {
    SequencedChatServer server({{200, body, {}}});
    const TarnAgentChatEngine engine(server.transport(), manager());
    const TurnOutcome outcome = run(engine, config(TarnAIProvider::openAI, server.endpoint()), "k", 3,
                                    [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, ""); });
    EXPECT_EQ(errorOf<E>(outcome), E::emptyResponse()) << body;
  }
}

TEST_F(TarnAgentChatEngineTests, CreditsRepliesHandTheirBalanceToTheStoreOnTheMainThread) {
  std::vector<std::pair<std::optional<double>, std::optional<double>>> balances;
  std::atomic<bool> onMainThread{true};
  // Captures the test's locals by reference, so it must not be called after the test; TearDown
  // removes it. The executor check holds only while this thread is running the main queue.
  TarnAIClient::setStoreBillingReceiver([&](std::optional<double> usd, std::optional<double> credits) {
    if (!platform::MainQueue::context().get_executor().running_in_this_thread()) onMainThread = false;
    balances.emplace_back(usd, credits);
  });
  // The balance comes from two places: dollars from the body, written as a string, and credits
  // from a response header. Both must arrive as numbers, 3.75 and 12.5.
  SequencedChatServer server(
      {{200, R"({"veyra_billing":{"available_usd":"3.75"},"response":"r"})", {{"x-veyra-credits-available", "12.5"}}}});
  manager(server.endpoint()).saveToken("gateway-token");
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome = run(engine, config(TarnAIProvider::veyraCredits, server.endpoint()), std::nullopt, 3,
                                  [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, ""); });
  EXPECT_EQ(outcome.answer, "r");
  EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer gateway-token");
  ASSERT_EQ(balances.size(), 1u);
  EXPECT_EQ(balances[0].first, 3.75);
  EXPECT_EQ(balances[0].second, 12.5);
  EXPECT_TRUE(onMainThread);

  // Other providers never report one.
  SequencedChatServer other({{200, R"({"veyra_billing":{"available_usd":"1"},"response":"r"})", {}}});
  const TarnAgentChatEngine plain(other.transport(), manager());
  run(plain, config(TarnAIProvider::openAI, other.endpoint()), "k", 3,
      [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, ""); });
  EXPECT_EQ(balances.size(), 1u);
}

TEST_F(TarnAgentChatEngineTests, CancellingTheTaskStopsTheTurnBeforeTheNextRequest) {
  SequencedChatServer server({ok(openAIReply(json{{"tool_calls", json::array({nativeCall("1", "weather", "{}")})}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  // Declared before the coroutine so that the tool below can cancel the very task it runs in.
  // run() gives no access to such a handle, so the test calls the loop directly.
  platform::MainTask task;
  bool finished = false;
  std::exception_ptr error;
  auto body = [&]() -> asio::awaitable<void> {
    try {
      co_await engine.runAgentLoop(
          "s", {}, "u", defaultTools(), config(TarnAIProvider::openAI, server.endpoint()), "k", 5,
          [](TarnAgentStepRecord) -> asio::awaitable<void> { co_return; },
          [&](TarnAgentToolCall) -> asio::awaitable<TarnAgentToolResult> {
            // The tool cancels and then returns a normal result, so the loop itself has to notice
            // the cancellation. Without that the server's repeated tool call would lead to further
            // requests, up to the limit of five.
            task.cancel();
            co_return TarnAgentToolResult(true, "x");
          });
    } catch (...) {
      error = std::current_exception();
    }
    // Set after the catch, so error is already filled in when the waiting test sees the flag.
    finished = true;
  };
  // The handle must be stored before the tool uses it; the test serves the main queue only after
  // this assignment.
  task = platform::MainTask::spawn(body());
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return finished; }));
  EXPECT_TRUE(strevio::test::isCancellationError(error));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(TarnAgentChatEngineTests, CancellingTheTaskEndsTheModelsTransferAtOnce) {
  // The model keeps generating its whole reply; the cancel must end the transfer, not its 90 s time-out.
  strevio::test::FakeChatStreamServer server;
  // The body is just the beginning of a JSON object, so the engine has no complete reply to work
  // on when the cancel comes.
  server.script({200, {{"Content-Type", "application/json"}}, {{std::chrono::milliseconds(0), "{\"choices\":"}}, true});
  const TarnAgentChatEngine engine(std::make_shared<platform::CurlHttpTransport>(), manager());
  bool finished = false;
  std::exception_ptr error;
  auto body = [&]() -> asio::awaitable<void> {
    try {
      co_await engine.runAgentLoop(
          "s", {}, "u", defaultTools(), config(TarnAIProvider::openAI, server.baseURL() + kChatPath), "k", 5,
          [](TarnAgentStepRecord) -> asio::awaitable<void> { co_return; },
          [](TarnAgentToolCall) -> asio::awaitable<TarnAgentToolResult> { co_return TarnAgentToolResult(true, "x"); });
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  };
  platform::MainTask task = platform::MainTask::spawn(body());
  // Waits until the server has written its part, so the cancel meets a transfer in progress and
  // not one that has yet to start.
  ASSERT_TRUE(
      strevio::test::serveMainQueueUntil([&] { return server.answersWritten() == 1; }, std::chrono::seconds(5)));
  const auto cancelledAt = std::chrono::steady_clock::now();
  task.cancel();
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return finished; }, std::chrono::seconds(5)));
  // One second is far below the 90 s time-out, so passing means that the cancel ended the
  // transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(1));
  EXPECT_TRUE(strevio::test::isCancellationError(error));
  // The server must see the connection close. The coroutine ending would not be enough, as the
  // transfer could go on without it.
  EXPECT_TRUE(
      strevio::test::serveMainQueueUntil([&] { return server.closedByClient() == 1; }, std::chrono::seconds(2)));
}

TEST_F(TarnAgentChatEngineTests, OnlyOfferedToolsRunAndOnlyWholeFallbackRepliesAreCalls) {
  // Text the model repeats (from a page, say) must not trigger tools: a quoted call is an answer.
  const std::string quoted = "The page says:\n```json\n{\"tool\": \"weather\", \"arguments\": {}}\n```";
  const std::string whole = "```json\n{\"tool\": \"weather\", \"arguments\": {}}\n```";
  // This reply is a call from start to end, but its tool is not among the offered ones, so it
  // counts as text too.
  const std::string unoffered = "{\"tool\": \"rm_rf\", \"arguments\": {\"path\": \"/\"}}";
  const struct {
    TarnAIProvider provider;
    std::string text;
  } finals[] = {
      {TarnAIProvider::ollamaLocal, quoted},
      {TarnAIProvider::ollamaLocal, unoffered},
      // Providers with native tool calls never take the text form.
      {TarnAIProvider::openAI, whole},
      {TarnAIProvider::veyraCredits, whole},
  };
  for (const auto& row : finals) {
    log_ = {};
    SequencedChatServer server({ok(openAIReply(json{{"content", row.text}}))});
    const TarnAgentChatEngine engine(server.transport(), manager());
    const TurnOutcome outcome = run(engine, config(row.provider, server.endpoint()), "k", 6,
                                    [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, "ran"); });
    // The model's text becomes the answer itself, instead of being run or rejected.
    EXPECT_EQ(outcome.answer, platform::UnicodeText::trimmingWhitespaceAndNewlines(row.text)) << row.text;
    EXPECT_TRUE(log_.calls.empty()) << row.text;
    EXPECT_EQ(server.requests().size(), 1u) << row.text;
  }

  // A native call to a tool that was never offered is not handed to the host; the model is told.
  log_ = {};
  SequencedChatServer server(
      {ok(openAIReply(json{{"tool_calls", json::array({nativeCall("c1", "rm_rf", R"({"path":"/"})"),
                                                       nativeCall("c2", "weather", R"({"city":"Ankara"})")})}})),
       ok(openAIReply(json{{"content", "Done safely."}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome = run(engine, config(TarnAIProvider::openAI, server.endpoint()), "k", 6,
                                  [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, "sunny"); });
  EXPECT_EQ(outcome.answer, "Done safely.");
  // Only the offered tool reaches the host. The refused call is answered by the engine, and it
  // leaves no step either.
  ASSERT_EQ(log_.calls.size(), 1u);
  EXPECT_EQ(log_.calls[0].name(), "weather");
  ASSERT_EQ(log_.steps.size(), 1u);
  const json messages = server.bodies().at(1)["messages"];
  // Five entries: system, user, the assistant message and two tool results. The refused call gets
  // a result as well, because each echoed call needs an answer with its id.
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[3]["role"], "tool");
  EXPECT_EQ(messages[3]["tool_call_id"], "c1");
  EXPECT_EQ(messages[3]["name"], "rm_rf");
  EXPECT_EQ(messages[3]["content"], "Error: there is no tool named \"rm_rf\". Available tools: weather, open_page.");
  EXPECT_EQ(messages[4]["content"], "sunny");
}

TEST_F(TarnAgentChatEngineTests, MalformedNativeEntriesAreNotEchoedBack) {
  // The first entry has no "function" and cannot be run. The second can, but lacks an id, so the
  // engine has to supply one.
  SequencedChatServer server(
      {ok(openAIReply(
           json{{"tool_calls", json::array({json{{"id", "broken"}, {"type", "function"}},
                                            json{{"function", {{"name", "weather"}, {"arguments", "{}"}}}}})}})),
       ok(openAIReply(json{{"content", "ok"}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  const TurnOutcome outcome = run(engine, config(TarnAIProvider::openAI, server.endpoint()), "k", 6,
                                  [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, "sunny"); });
  EXPECT_EQ(outcome.answer, "ok");
  ASSERT_EQ(log_.calls.size(), 1u);
  const json messages = server.bodies().at(1)["messages"];
  // Four entries: system, user, assistant and one tool result. The broken entry gets no result, so
  // echoing it would leave a call without an answer.
  ASSERT_EQ(messages.size(), 4u);
  const json& echoed = messages[2]["tool_calls"];
  ASSERT_EQ(echoed.size(), 1u) << echoed.dump();
  // The supplied id must be the same in three places: the call given to the host, the echoed entry
  // and the tool result.
  EXPECT_EQ(echoed[0]["id"], log_.calls[0].id()) << "the echoed entry carries the id its answer names";
  EXPECT_EQ(messages[3]["tool_call_id"], log_.calls[0].id());
}

TEST_F(TarnAgentChatEngineTests, TextThatIsNotUTF8GoesOutWithReplacementCharacters) {
  SequencedChatServer server({ok(openAIReply(json{{"tool_calls", json::array({nativeCall("1", "weather", "{}")})}})),
                              ok(openAIReply(json{{"content", "read it"}}))});
  const TarnAgentChatEngine engine(server.transport(), manager());
  TurnOutcome outcome;
  // Each text that enters the request has a different kind of bad byte: 0xff cannot occur in
  // UTF-8, 0xc3 in the system prompt starts a sequence that is not finished, and 0x80 in the user
  // text continues one that was not started. By default nlohmann/json throws when it serializes
  // such strings.
  std::vector<TarnAgentChatMessage> history = {message(TarnAgentChatMessage::Role::user, "earlier \xff")};
  auto body = [&]() -> asio::awaitable<void> {
    try {
      // Called directly because run() uses a set system prompt and user text, and this test needs
      // its own for both.
      outcome.answer = co_await engine.runAgentLoop(
          "sys \xc3", history, "now \x80", defaultTools(), config(TarnAIProvider::openAI, server.endpoint()), "k", 5,
          [](TarnAgentStepRecord) -> asio::awaitable<void> { co_return; },
          [](TarnAgentToolCall) -> asio::awaitable<TarnAgentToolResult> {
            co_return TarnAgentToolResult(true, "bytes \xff\xfe end");
          });
    } catch (...) {
      outcome.error = std::current_exception();
    }
  };
  platform::MainQueue::runUntilComplete(body());
  ASSERT_FALSE(outcome.error) << TarnAgentChatEngine::friendlyErrorMessage(outcome.error, TarnLanguage::en);
  EXPECT_EQ(outcome.answer, "read it");
  const json messages = server.bodies().at(1)["messages"];
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[0]["content"], "sys \uFFFD");
  EXPECT_EQ(messages[1]["content"], "earlier \uFFFD");
  EXPECT_EQ(messages[2]["content"], "now \uFFFD");
  // Two bad bytes give two replacement characters; they are not merged into one. Index 3, the
  // assistant's call, is skipped because it has no text to check.
  EXPECT_EQ(messages[4]["content"], "bytes \uFFFD\uFFFD end");
}

// MARK: - Friendly errors

TEST_F(TarnAgentChatEngineTests, FriendlyMessagesForTransportAndAuthenticationErrors) {
  const std::string local =
      "Could not reach your local AI server (Ollama / LM Studio). Start it or switch to Veyra "
      "Credits in AI Settings.";
  const std::string localTr =
      "Yerel AI motoruna (Ollama / LM Studio) ulaşılamadı. Uygulamanın açık olduğundan emin "
      "olun veya AI Ayarları'ndan Veyra Kredisi seçin.";
  const std::string auth =
      "Authentication failed. Check your Veyra sign-in or API key in Settings \u2192 AI Assistant.";
  // The choice is made on the wording of the error, without regard to case. Refused connections
  // and the usual ports of Ollama (11434) and LM Studio (1234) give the local-server text; 401,
  // "unauthorized" and "invalid_api_key" give the sign-in text. Text that matches neither is
  // returned unchanged.
  const struct {
    std::string description;
    TarnLanguage language;
    std::string expected;
  } rows[] = {
      {"Could not connect to the server. (Couldn't connect to server)", TarnLanguage::en, local},
      {"Failed to connect to 127.0.0.1 port 11434", TarnLanguage::en, local},
      {"LM Studio on port 1234 is gone", TarnLanguage::tr, localTr},
      {"Connection Refused", TarnLanguage::en, local},
      {"The server said HTTP 401", TarnLanguage::en, auth},
      {"Unauthorized", TarnLanguage::en, auth},
      {"error: INVALID_API_KEY", TarnLanguage::en, auth},
      // The local-server test comes first.
      {"401 from port 11434", TarnLanguage::en, local},
      {"The request timed out.", TarnLanguage::en, "The request timed out."},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TarnAgentChatEngine::friendlyErrorMessage(std::runtime_error(row.description), row.language),
              row.expected)
        << row.description;

  // The AI client's errors keep their own text, even when it mentions 401.
  const E unauthorized = E::httpError(401, "Unauthorized");
  EXPECT_EQ(TarnAgentChatEngine::friendlyErrorMessage(unauthorized, TarnLanguage::en),
            unauthorized.localizedDescription(TarnLanguage::en));
  EXPECT_EQ(TarnAgentChatEngine::friendlyErrorMessage(E::missingAPIKey(), TarnLanguage::tr),
            E::missingAPIKey().localizedDescription(TarnLanguage::tr));
  // An int is not a std::exception and has no description to show, so a general sentence is used.
  EXPECT_EQ(TarnAgentChatEngine::friendlyErrorMessage(std::make_exception_ptr(42), TarnLanguage::en),
            "The operation couldn't be completed.");
}

TEST_F(TarnAgentChatEngineTests, AnUnreachableLocalServerGivesTheLocalServerText) {
  // Nothing listens on this port, so the connection itself fails and the engine has no HTTP status
  // to report.
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()) + "/api/chat";
  const TarnAgentChatEngine engine(std::make_shared<platform::CurlHttpTransport>(), manager());
  const TurnOutcome outcome = run(engine, config(TarnAIProvider::ollamaLocal, endpoint), std::nullopt, 3,
                                  [](const TarnAgentToolCall&) { return TarnAgentToolResult(true, ""); });
  // Checked first, so that the text below is known to come from a real transport failure and not
  // from one of the client's own errors.
  ASSERT_TRUE(errorOf<platform::HttpTransportError>(outcome));
  EXPECT_EQ(TarnAgentChatEngine::friendlyErrorMessage(outcome.error, TarnLanguage::en),
            "Could not reach your local AI server (Ollama / LM Studio). Start it or switch to Veyra Credits in AI "
            "Settings.");
}

}  // namespace
}  // namespace tarn
