/*
 * Drives the chat client through whole replies, streams, failures, balance reports and
 * cancellation, mostly against loopback servers that record what they receive. A test scripts the
 * server's answer, builds a client through the fixture, calls it, and then compares the text or
 * deltas, the error, the reported balances and the recorded request. The answer has to be scripted
 * before the call, because the client connects right away. The user defaults and the store's
 * billing receiver are process-wide, so the fixture replaces them before each test and resets them
 * afterwards. Waits for the main queue or for a closed connection are bounded.
 */
#include "TarnKit/Cloud/TarnAIClient.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Net/CurlHttpTransport.h"
#include "Platform/Net/HttpTransportError.h"
#include "TarnKit/Cloud/TarnAIClientError.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/Cloud/FakeChatStreamServer.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using strevio::test::FakeChatStreamAnswer;
using strevio::test::FakeChatStreamServer;
using strevio::test::FakeHttpAnswer;
using strevio::test::FakeHttpRequest;
using strevio::test::FakeHttpServer;
using E = TarnAIClientError;
using nlohmann::json;

// config() appends this to a server's base URL and the tests script the same path, so the two must
// stay equal for a request to find its answer.
constexpr const char* kChatPath = "/v1/chat";

// Every balance report a client hands over.
struct BalanceLog {
  // Held for both appending and copying, so the log can be read whichever thread the client
  // reports on.
  std::mutex mutex;
  std::vector<TarnAIBillingBalance> reports;

  // The callback captures this, so the log must outlive each client that holds it. The fixture
  // keeps the log as a member while clients are locals of a test, which gives that order.
  TarnAIClient::BillingUpdate callback() {
    return [this](std::optional<double> usd, std::optional<double> credits) {
      std::lock_guard lock(mutex);
      reports.push_back({usd, credits});
    };
  }
  // Returns a copy, so the caller can compare it after the lock is released.
  std::vector<TarnAIBillingBalance> all() {
    std::lock_guard lock(mutex);
    return reports;
  }
};

// Answers every request with one scripted response and records it, without a network.
class RecordingTransport : public platform::HttpTransport {
 public:
  explicit RecordingTransport(platform::HttpResponse answer) : answer_(std::move(answer)) {}
  // The request is stored before the answer is returned, so once a call on the client has come
  // back, requests() already includes it. Sending never fails here, which leaves a refusal by the
  // client as the one reason for an empty list.
  platform::HttpResponse send(const platform::HttpRequest& request) override {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    return answer_;
  }
  std::vector<platform::HttpRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  platform::HttpResponse answer_;
  std::vector<platform::HttpRequest> requests_;
};

// Compares names exactly and returns the first match, so a test using it also fixes the spelling
// the client gives the header.
std::optional<std::string> headerOf(const platform::HttpRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers)
    if (key == name) return value;
  return std::nullopt;
}

// Builds one event with its closing blank line: sse("Mer") gives data:
// {"choices":[{"delta":{"content":"Mer"}}]} and two newlines. The content must be valid UTF-8,
// since dump throws otherwise; events with broken or split bytes have to be put together by hand.
std::string sse(const std::string& content) {
  return "data: " + json{{"choices", json::array({json{{"delta", json{{"content", content}}}}})}}.dump() + "\n\n";
}

// The error a call throws, as the text of its type and message, for comparisons.
template <typename Body>
std::optional<E> aiFailure(Body&& body) {
  // Errors of other types are not caught and fail the test through the framework, so nullopt means
  // that the body ran to its end without throwing.
  try {
    body();
  } catch (const E& error) {
    return error;
  }
  return std::nullopt;
}

// All deltas of a stream and the error it ended with.
struct Drained {
  std::vector<std::string> deltas;
  // Null when the stream ended normally. Deltas received before a failure stay in the list, so a
  // test can check both.
  std::exception_ptr error;
};

// Blocks the calling thread in next() until the stream gives nullopt or throws. Holding the error
// as an exception_ptr keeps its exact type for aiError() or a later rethrow.
Drained drain(TarnAIChatStream& stream) {
  Drained result;
  try {
    while (auto delta = stream.next()) result.deltas.push_back(*delta);
  } catch (...) {
    result.error = std::current_exception();
  }
  return result;
}

// Gives nullopt both for no error and for an error of another type. A test that expects a normal
// end therefore checks the pointer itself.
std::optional<E> aiError(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const E& failure) {
    return failure;
  } catch (...) {
  }
  return std::nullopt;
}

class TarnAIClientTests : public testing::Test {
 protected:
  // In-memory defaults keep the tests away from the settings of the user who runs them, and
  // clearing the receiver keeps a report from reaching anything set earlier.
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    // Values from the shell must not steer the account code under test. They are not put back in
    // TearDown, so they stay unset for the rest of the process.
    for (const char* name : {"VEYRA_API_URL", "VEYRA_ACCOUNT_DIR", "KESTROW_ACCOUNT_DIR"}) ::unsetenv(name);
    TarnAIClient::setStoreBillingReceiver(nullptr);
  }
  // A test's receiver may capture its locals by reference, so it has to be gone before another
  // test can trigger a report.
  void TearDown() override {
    TarnAIClient::setStoreBillingReceiver(nullptr);
    platform::UserDefaults::replaceStandard(nullptr);
  }

  // The manager is made on the first call and kept; a different gateway passed later in the same
  // test has no effect. That is what lets a test call saveToken() on the very object its client
  // was given, and it means that two clients in one test share one manager.
  TarnCreditsAccountManager& manager(const std::string& gateway) {
    if (!manager_)
      manager_ = std::make_unique<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt, gateway);
    return *manager_;
  }
  // Without a transport the client gets the real curl one, which the tests point at loopback
  // servers. A null update is passed on as it is and makes balances go to the store's receiver.
  TarnAIClient client(const std::string& gateway, TarnAIClient::BillingUpdate update,
                      std::shared_ptr<platform::HttpTransport> transport = nullptr) {
    return TarnAIClient(transport ? transport : std::make_shared<platform::CurlHttpTransport>(), manager(gateway),
                        std::move(update));
  }
  static TarnAIConfig config(TarnAIProvider provider, const std::string& base) {
    return TarnAIConfig::make(provider, base + kChatPath, std::string("model-x"));
  }

  // Declared before manager_, whose folder lies inside it: members are destroyed in reverse order,
  // so the manager goes first and the home after it.
  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  std::unique_ptr<TarnCreditsAccountManager> manager_;
  BalanceLog balances_;
};

// MARK: - Whole replies

TEST_F(TarnAIClientTests, EachProviderSendsItsHeadersAndBody) {
  FakeHttpServer server;
  server.script("POST", kChatPath, {200, R"({"choices":[{"message":{"content":" ok "}}]})", {}});
  auto ai = client(server.baseURL(), balances_.callback());
  manager(server.baseURL()).saveToken("saved-token");
  // Ollama gets no Authorization header even when a key is given. Own keys are trimmed before use,
  // and for veyraCredits a blank key counts as none, so both nullopt and "   " fall back to the
  // saved token.
  const struct {
    TarnAIProvider provider;
    std::optional<std::string> key;
    std::optional<std::string> authorization;
    std::optional<bool> stream;
  } rows[] = {
      {TarnAIProvider::ollamaLocal, std::string("ignored-key"), std::nullopt, false},
      {TarnAIProvider::openAI, std::string(" sk-user \n"), "Bearer sk-user", std::nullopt},
      {TarnAIProvider::veyraCredits, std::string("  own-key  "), "Bearer own-key", std::nullopt},
      {TarnAIProvider::veyraCredits, std::nullopt, "Bearer saved-token", std::nullopt},
      {TarnAIProvider::veyraCredits, std::string("   "), "Bearer saved-token", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ai.completeNow("be brief", "hello", config(row.provider, server.baseURL()), row.key), "ok");
    // completeNow returns after the reply has arrived, so the last recorded request belongs to
    // this row.
    const FakeHttpRequest sent = server.requests().back();
    SCOPED_TRACE(std::string(row.provider.rawValue()));
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), row.authorization);
    // Only the transport's default "*/*": whole requests ask for no event stream.
    EXPECT_EQ(sent.header("Accept"), "*/*");
    // The app header is expected for veyraCredits and must be absent for the other providers.
    EXPECT_EQ(sent.header("X-Veyra-App"), row.provider == TarnAIProvider::veyraCredits
                                               ? std::optional(TarnCreditsAccountManager::currentAppHeader())
                                               : std::nullopt);
    const json body = json::parse(sent.body);
    EXPECT_EQ(body["model"], "model-x");
    EXPECT_EQ(body["messages"], json::parse(R"([{"role":"system","content":"be brief"},{"role":"user","content":"hello"}])"));
    if (row.stream) EXPECT_EQ(body["stream"], *row.stream);
    else EXPECT_FALSE(body.contains("stream"));
  }
  // Five rows and five requests: nothing was retried or sent on the side.
  EXPECT_EQ(server.requests().size(), 5u);
}

// Looks at the built request itself, because its header vector keeps the order and the time-out is
// not visible to a server. Whole replies get 90 seconds and streams 180. An Ollama stream has no
// event-stream Accept header, as it answers in JSON lines.
TEST_F(TarnAIClientTests, RequestsCarryTheirHeadersInOrderAndTheirTimeOut) {
  const std::string base = "http://127.0.0.1:9";
  auto ai = client(base, balances_.callback());
  const std::string app = TarnCreditsAccountManager::currentAppHeader();
  using Headers = std::vector<std::pair<std::string, std::string>>;
  const struct {
    TarnAIProvider provider;
    bool stream;
    Headers headers;
    double timeout;
  } rows[] = {
      {TarnAIProvider::ollamaLocal, false, {{"Content-Type", "application/json"}}, 90},
      {TarnAIProvider::ollamaLocal, true, {{"Content-Type", "application/json"}}, 180},
      {TarnAIProvider::openAI, false, {{"Content-Type", "application/json"}, {"Authorization", "Bearer k"}}, 90},
      {TarnAIProvider::openAI,
       true,
       {{"Content-Type", "application/json"}, {"Accept", "text/event-stream"}, {"Authorization", "Bearer k"}},
       180},
      {TarnAIProvider::veyraCredits,
       true,
       {{"Content-Type", "application/json"},
        {"Accept", "text/event-stream"},
        {"Authorization", "Bearer k"},
        {"X-Veyra-App", app}},
       180},
  };
  for (const auto& row : rows) {
    // The key is passed as " k " while the rows expect "Bearer k", so trimming is checked here
    // too.
    const platform::HttpRequest request = ai.buildRequest("s", "u", config(row.provider, base), " k ", row.stream);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, base + kChatPath);
    EXPECT_EQ(request.headers, row.headers) << row.provider.rawValue();
    EXPECT_EQ(request.timeoutSeconds, row.timeout);
    // value() returns the null default when the key is missing, so one comparison covers three
    // cases: true for streams, false for whole Ollama requests, and null for an absent key.
    EXPECT_EQ(json::parse(*request.body).value("stream", json()), row.stream ? json(true)
                                                                             : row.provider == TarnAIProvider::ollamaLocal
                                                                                   ? json(false)
                                                                                   : json());
  }
}

// No token is saved in this test, so the veyraCredits rows have nothing to fall back on and end
// with missingAPIKey like the openAI ones.
TEST_F(TarnAIClientTests, MissingKeysAndBadEndpointsSendNothing) {
  FakeHttpServer server;
  auto ai = client(server.baseURL(), balances_.callback());
  const std::string base = server.baseURL();
  const struct {
    TarnAIConfig config;
    std::optional<std::string> key;
    E expected;
  } rows[] = {
      {config(TarnAIProvider::openAI, base), std::nullopt, E::missingAPIKey()},
      {config(TarnAIProvider::openAI, base), std::string(" \t\n"), E::missingAPIKey()},
      {config(TarnAIProvider::veyraCredits, base), std::nullopt, E::missingAPIKey()},
      {config(TarnAIProvider::veyraCredits, base), std::string("  "), E::missingAPIKey()},
      {TarnAIConfig::make(TarnAIProvider::openAI, std::string(""), std::string("m")), std::nullopt, E::invalidEndpoint()},
      {TarnAIConfig::make(TarnAIProvider::ollamaLocal, std::string("http://bad host/"), std::string("m")), std::nullopt,
       E::invalidEndpoint()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(aiFailure([&] { ai.completeNow("s", "u", row.config, row.key); }), row.expected)
        << row.config.endpointURL;
    // Starting a stream must not throw: this call stands outside any catch, and the same error
    // that completeNow throws is expected from the first next(), inside drain().
    auto stream = ai.completeStreaming("s", "u", row.config, row.key);
    const Drained drained = drain(stream);
    EXPECT_TRUE(drained.deltas.empty());
    EXPECT_EQ(aiError(drained.error), row.expected);
  }
  // Every failure above was decided before a connection was used, in both the whole and the
  // streamed form.
  EXPECT_TRUE(server.requests().empty());
}

// Over plain http a token or key may go to a loopback host but to no other. The refusals differ:
// the saved token ends in notSignedIn, as if there were none, while the user's own key ends in
// invalidEndpoint. The recording transport stands in for the network, so the host names need not
// resolve and a request that slipped through would show in its list.
TEST_F(TarnAIClientTests, TheSavedTokenGoesOnlyToSecureOrLoopbackEndpoints) {
  auto transport = std::make_shared<RecordingTransport>(
      platform::HttpResponse{200, {}, R"({"choices":[{"message":{"content":"fine"}}]})"});
  const std::string gateway = "http://gateway.example.test";
  auto ai = client(gateway, balances_.callback(), transport);
  manager(gateway).saveToken("saved-token");
  const auto plain = TarnAIConfig::make(TarnAIProvider::veyraCredits, gateway + "/v1/ai/chat/completions", std::nullopt);
  try {
    ai.completeNow("s", "u", plain, std::nullopt);
    ADD_FAILURE() << "the saved token went to a plain http host";
  } catch (const TarnCreditsError& error) {
    EXPECT_EQ(error.kind(), TarnCreditsError::Kind::notSignedIn);
  }
  EXPECT_TRUE(transport->requests().empty());
  // A host that only begins with a loopback address is no loopback host.
  for (const std::string endpoint :
       {"http://127.0.0.1%00.evil.test/v1", "http://localhost%00.evil.test/v1", "http://127.0.0.1%2500.evil.test/v1"}) {
    // %00 is an encoded zero byte. Code that decodes the host and then treats it as a C string
    // would see just the loopback part in front of it; %2500 becomes %00 after one decoding.
    // Either refusal is accepted here, since what counts is that nothing is sent.
    try {
      ai.completeNow("s", "u", TarnAIConfig::make(TarnAIProvider::veyraCredits, endpoint, std::nullopt), std::nullopt);
      ADD_FAILURE() << "the saved token went to " << endpoint;
    } catch (const TarnCreditsError& error) {
      EXPECT_EQ(error.kind(), TarnCreditsError::Kind::notSignedIn) << endpoint;
    } catch (const TarnAIClientError& error) {
      EXPECT_EQ(error.kind(), TarnAIClientError::Kind::invalidEndpoint) << endpoint;
    }
  }
  EXPECT_TRUE(transport->requests().empty());
  // Nor does the user's own key, with either provider that takes one.
  for (const auto& config :
       {plain, TarnAIConfig::make(TarnAIProvider::openAI, gateway + "/v1/chat/completions", std::string("m")),
        TarnAIConfig::make(TarnAIProvider::openAI, "http://127.0.0.1%00.evil.test/v1", std::string("m"))}) {
    try {
      ai.completeNow("s", "u", config, std::string("own"));
      ADD_FAILURE() << "the own key went to a plain http host";
    } catch (const TarnAIClientError& error) {
      EXPECT_EQ(error.kind(), TarnAIClientError::Kind::invalidEndpoint);
    }
  }
  EXPECT_TRUE(transport->requests().empty());
  // This accepted call becomes requests[0], the one with the own key. The four endpoints after it
  // follow as requests[1] to requests[4], and the checks below depend on that order.
  EXPECT_EQ(ai.completeNow("s", "u",
                           TarnAIConfig::make(TarnAIProvider::veyraCredits,
                                              "https://gateway.example.test/v1/ai/chat/completions", std::nullopt),
                           std::string("own")),
            "fine");
  // https and loopback hosts get the saved token.
  for (const std::string endpoint : {"https://gateway.example.test/v1/ai/chat/completions", "http://localhost:9/v1",
                                     "http://127.0.0.1:9/v1", "http://[::1]:9/v1"})
    EXPECT_EQ(ai.completeNow("s", "u", TarnAIConfig::make(TarnAIProvider::veyraCredits, endpoint, std::nullopt),
                             std::nullopt),
              "fine")
        << endpoint;
  const auto requests = transport->requests();
  // An assertion rather than an expectation, because the lines below index into the list and would
  // read past its end if requests were missing.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(headerOf(requests[0], "Authorization"), "Bearer own");
  for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(headerOf(requests[i], "Authorization"), "Bearer saved-token");
  EXPECT_EQ(requests[0].timeoutSeconds, 90);
}

// Takes the classification over real HTTP, to show that status and body reach it unchanged and
// that the result arrives as a thrown error.
TEST_F(TarnAIClientTests, ErrorRepliesAreClassifiedFromTheServer) {
  FakeHttpServer server;
  auto ai = client(server.baseURL(), balances_.callback());
  const std::string longMessage(1000, 'm');
  const struct {
    int status;
    std::string body;
    E expected;
  } rows[] = {
      {402, R"({"error":{"code":"App_Budget_Exceeded","app":"Lumen","message":"cap"}})",
       E::appBudgetExceeded(std::string("Lumen"), std::string("cap"))},
      {402, "you hit app_budget_exceeded", E::appBudgetExceeded(std::nullopt, std::nullopt)},
      {402, R"({"message":"no credits"})", E::insufficientCredits(std::string("no credits"))},
      {401, R"({"message":"expired"})", E::httpError(401, "expired")},
      {500, R"({"message":")" + longMessage + R"("})", E::httpError(500, std::string(300, 'm'))},
      {404, "", E::httpError(404, "")},
  };
  for (const auto& row : rows) {
    // Scripting the path again changes the answer for the next call, so one server and one client
    // serve all rows.
    server.script("POST", kChatPath, {row.status, row.body, {}});
    EXPECT_EQ(aiFailure([&] { ai.completeNow("s", "u", config(TarnAIProvider::openAI, server.baseURL()), "k"); }),
              row.expected)
        << row.status << " " << row.body.substr(0, 60);
  }
  // With status 200 a body that holds no reply is an emptyResponse, not an httpError; this goes
  // for text that is not JSON as well as for no body at all.
  server.script("POST", kChatPath, {200, "not json", {}});
  EXPECT_EQ(aiFailure([&] { ai.completeNow("s", "u", config(TarnAIProvider::openAI, server.baseURL()), "k"); }),
            E::emptyResponse());
  server.script("POST", kChatPath, {200, "", {}});
  EXPECT_EQ(aiFailure([&] { ai.completeNow("s", "u", config(TarnAIProvider::ollamaLocal, server.baseURL()), {}); }),
            E::emptyResponse());
}

TEST_F(TarnAIClientTests, CreditsRepliesDeliverTheirBalanceEvenWithoutText) {
  FakeHttpServer server;
  auto ai = client(server.baseURL(), balances_.callback());
  const auto credits = config(TarnAIProvider::veyraCredits, server.baseURL());
  // The body's 2500000 micros give 2.5 dollars and beat the header's 99, while the credits are
  // found in the headers alone. The first report is therefore {2.5, 12.5}.
  server.script("POST", kChatPath,
                {200, R"({"veyra_billing":{"available_micros":2500000},"choices":[{"message":{"content":"hi"}}]})",
                 {{"X-Veyra-Available-Usd", "99"}, {"x-veyra-credits-available", "12.5"}}});
  EXPECT_EQ(ai.completeNow("s", "u", credits, "k"), "hi");
  server.script("POST", kChatPath, {200, R"({"veyra_billing":{"available_usd":"3.75"}})", {}});
  // The call fails for want of text, yet its balance must still arrive, so reporting may not
  // depend on a reply being found.
  EXPECT_EQ(aiFailure([&] { ai.completeNow("s", "u", credits, "k"); }), E::emptyResponse());
  // No balance at all: nothing delivered. Other providers never deliver one.
  server.script("POST", kChatPath, {200, R"({"veyra_billing":{"available_usd":"NaN"},"response":"r"})", {}});
  EXPECT_EQ(ai.completeNow("s", "u", credits, "k"), "r");
  server.script("POST", kChatPath, {200, R"({"veyra_billing":{"available_usd":1},"response":"r"})", {}});
  EXPECT_EQ(ai.completeNow("s", "u", config(TarnAIProvider::openAI, server.baseURL()), "k"), "r");
  // Four calls leave two reports, in the order of the calls. The missing half of the second stays
  // nullopt and is not filled from the first.
  EXPECT_EQ(balances_.all(), (std::vector<TarnAIBillingBalance>{{2.5, 12.5}, {3.75, std::nullopt}}));
}

TEST_F(TarnAIClientTests, WithoutACallbackTheBalanceGoesToTheStoreOnTheMainQueue) {
  FakeHttpServer server;
  server.script("POST", kChatPath, {200, R"({"veyra_billing":{"credits_available":7},"response":"r"})", {}});
  std::vector<TarnAIBillingBalance> received;
  bool onMainThread = false;
  const auto mainThread = std::this_thread::get_id();
  // The receiver writes to locals by reference; TearDown removes it after the test body has ended.
  TarnAIClient::setStoreBillingReceiver([&](std::optional<double> usd, std::optional<double> credits) {
    onMainThread = std::this_thread::get_id() == mainThread;
    received.push_back({usd, credits});
  });
  auto ai = client(server.baseURL(), nullptr);
  std::optional<std::string> text;
  std::size_t reportsBeforeReturn = 0;
  // Runs the main queue on this thread until the coroutine is done, which is what lets the
  // receiver run here. The lambda is a temporary, but it lives until this blocking call returns,
  // so its captures stay valid throughout.
  platform::MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    text = co_await ai.complete("s", "u", config(TarnAIProvider::veyraCredits, server.baseURL()), "k");
    // Counted directly after the await: the report has to be delivered before complete() hands
    // back its text, not at some later turn of the queue.
    reportsBeforeReturn = received.size();
  }());
  EXPECT_EQ(text, "r");
  EXPECT_EQ(reportsBeforeReturn, 1u);
  EXPECT_TRUE(onMainThread);
  EXPECT_EQ(received, (std::vector<TarnAIBillingBalance>{{std::nullopt, 7.0}}));
  // With a callback the store is not touched.
  auto withCallback = client(server.baseURL(), balances_.callback());
  EXPECT_EQ(withCallback.completeNow("s", "u", config(TarnAIProvider::veyraCredits, server.baseURL()), "k"), "r");
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(balances_.all().size(), 1u);
}

TEST_F(TarnAIClientTests, TransferFailuresPassThroughWithThePlatformDescription) {
  // Nobody listens on this port, so the connection is refused at once and the test does not wait
  // for a time-out.
  const std::string base = "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort());
  auto ai = client(base, balances_.callback());
  try {
    ai.completeNow("s", "u", config(TarnAIProvider::ollamaLocal, base), std::nullopt);
    ADD_FAILURE() << "no error";
  } catch (const platform::HttpTransportError& error) {
    // The transport's own error type reaches the caller; it is not turned into a
    // TarnAIClientError.
    EXPECT_EQ(error.kind(), platform::HttpTransportError::Kind::cannotConnect);
    // rfind with position 0 tests for a prefix. What follows the opening bracket is left out of
    // the comparison.
    EXPECT_EQ(std::string(error.what()).rfind("Could not connect to the server. (", 0), 0u) << error.what();
  }
  auto stream = ai.completeStreaming("s", "u", config(TarnAIProvider::openAI, base), "k");
  const Drained drained = drain(stream);
  // Must stop the test on a null pointer, since rethrow_exception has undefined behaviour for
  // null.
  ASSERT_TRUE(drained.error);
  EXPECT_THROW(std::rethrow_exception(drained.error), platform::HttpTransportError);
}

TEST_F(TarnAIClientTests, CancellingAWholeReplyEndsItsTransferAtOnce) {
  // A server that sends its head and then keeps generating: only the transfer's end stops it.
  FakeChatStreamServer server;
  // The final true keeps the connection open after the last piece, so the reply is never complete
  // and the call cannot end by itself.
  server.script({200, {{"Content-Type", "application/json"}}, {{0ms, "{\"choices\":"}}, true});
  auto ai = client(server.baseURL(), balances_.callback());
  bool finished = false;
  std::exception_ptr error;
  // The lambda has a name because spawn returns while the coroutine is still running. A temporary
  // closure would be destroyed at the end of that statement, and its captures with it.
  auto caller = [&]() -> asio::awaitable<void> {
    // Cancellation shows up as an exception from the await. It is kept for the check below, and
    // finished is set on either way out.
    try {
      co_await ai.complete("s", "u", config(TarnAIProvider::openAI, server.baseURL()), "k");
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  };
  platform::MainTask task = platform::MainTask::spawn(caller());
  // Waits until the server has written its piece, so that the cancel meets a transfer in progress.
  // The main queue has to be served meanwhile, or the coroutine would not move.
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return server.answersWritten() == 1; }, 5s));
  const auto cancelledAt = std::chrono::steady_clock::now();
  task.cancel();
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return finished; }, 5s)) << "the cancel waited for the time-out";
  // One second is far below the 90-second limit of a whole request, so passing means the cancel
  // itself ended the call.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 1s);
  EXPECT_TRUE(strevio::test::isCancellationError(error));
  EXPECT_TRUE(strevio::test::serveMainQueueUntil([&] { return server.closedByClient() == 1; }, 2s));
}

// MARK: - Streaming

TEST_F(TarnAIClientTests, EventStreamsSplitAnywhereGiveTheirDeltasInOrder) {
  FakeChatStreamServer server;
  // Comment, event, id and retry lines must yield nothing, and the JSON line without "data:" must
  // still be read. The empty delta is dropped but the single space is kept. A bare "[DONE]" does
  // not end the stream, as the space after it is expected; "data:[DONE]" does, even without a
  // blank after the colon.
  const std::string body = ": comment\r\nevent: message\r\nid: 1\r\nretry: 50\r\n" + sse("Mer") + sse("haba \xc3\xa7") +
                           "data: {\"choices\":[{\"delta\":{\"content\":\"\xf0\x9f\x98\x80\"}}]}\r\n\r\n" +
                           "{\"choices\":[{\"delta\":{\"content\":\" bare\"}}]}\r\n" + sse("") + "[DONE]\r\n" +
                           sse(" ") + "data:[DONE]\r\n" + sse("after the end");
  // Cuts inside a CR LF pair, inside a two-byte and inside a four-byte UTF-8 character.
  const std::size_t crlf = body.find("\r\n") + 1;
  // find gives the first byte of the character; adding 1 puts the cut between its two bytes. The
  // next line adds 2 to split the four-byte character in the middle.
  const std::size_t twoByte = body.find("\xc3\xa7") + 1;
  const std::size_t fourByte = body.find("\xf0\x9f\x98\x80") + 2;
  FakeChatStreamAnswer answer;
  answer.headers = {{"Content-Type", "text/event-stream"}};
  std::size_t from = 0;
  // The cuts must be in ascending order, because each piece runs from the previous cut to this
  // one. The body's size comes last and adds the remainder.
  for (const std::size_t cut : {crlf, twoByte, fourByte, body.size()}) {
    answer.pieces.emplace_back(15ms, body.substr(from, cut - from));
    from = cut;
  }
  server.script(answer);
  auto ai = client(server.baseURL(), balances_.callback());
  auto stream = ai.completeStreaming("s", "u", config(TarnAIProvider::openAI, server.baseURL()), "key");
  const Drained drained = drain(stream);
  EXPECT_FALSE(drained.error);
  EXPECT_EQ(drained.deltas,
            (std::vector<std::string>{"Mer", "haba \xc3\xa7", "\xf0\x9f\x98\x80", " bare", " "}));
  ASSERT_EQ(server.requests().size(), 1u);
  const FakeHttpRequest sent = server.requests()[0];
  EXPECT_EQ(sent.header("Accept"), "text/event-stream");
  EXPECT_EQ(sent.header("Authorization"), "Bearer key");
  EXPECT_EQ(json::parse(sent.body)["stream"], true);
  EXPECT_TRUE(balances_.all().empty());
}

// The role-only chunk, the empty delta and the usage chunk with no choices must neither add a
// delta nor end the stream as an error, leaving just the two pieces of text.
TEST_F(TarnAIClientTests, LMStudioShapedRepliesAreRead) {
  // LM Studio speaks the OpenAI form: a role-only first chunk, content chunks, an empty final delta
  // with its finish reason, a usage chunk without choices, then the end marker.
  FakeChatStreamServer server;
  const std::string id = R"("id":"chatcmpl-1","object":"chat.completion.chunk","created":1,"model":"qwen2.5-7b-instruct")";
  server.script({200,
                 {{"Content-Type", "text/event-stream"}},
                 {{0ms, "data: {" + id + R"(,"choices":[{"index":0,"delta":{"role":"assistant"},"finish_reason":null}]})" + "\n\n"},
                  {5ms, "data: {" + id + R"(,"choices":[{"index":0,"delta":{"content":"Hello"},"finish_reason":null}]})" + "\n\n" +
                            "data: {" + id + R"(,"choices":[{"index":0,"delta":{"content":" world"},"finish_reason":null}]})" + "\n\n"},
                  {5ms, "data: {" + id + R"(,"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})" + "\n\n" +
                            "data: {" + id + R"(,"choices":[],"usage":{"prompt_tokens":3,"completion_tokens":2}})" + "\n\n" +
                            "data: [DONE]\n\n"}},
                 false});
  auto ai = client(server.baseURL(), balances_.callback());
  const auto lmStudio = TarnAIConfig::make(TarnAIProvider::openAI, server.baseURL() + "/v1/chat/completions",
                                           std::string("qwen2.5-7b-instruct"));
  auto stream = ai.completeStreaming("s", "u", lmStudio, "lm-studio");
  const Drained drained = drain(stream);
  EXPECT_FALSE(drained.error);
  EXPECT_EQ(drained.deltas, (std::vector<std::string>{"Hello", " world"}));
  EXPECT_EQ(server.requests().at(0).target, "/v1/chat/completions");

  // Whole replies: LM Studio's completion, and Ollama's generate form.
  FakeHttpServer whole;
  // Both paths are scripted on one server, and the two calls below choose between them by their
  // endpoint alone.
  whole.script("POST", "/v1/chat/completions",
               {200,
                R"({"id":"c","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant",)"
                R"("content":"\n Hi there \n"},"finish_reason":"stop"}],"usage":{"total_tokens":5}})",
                {}});
  whole.script("POST", "/api/generate", {200, R"({"model":"llama3.2","response":" generated ","done":true})", {}});
  auto wholeClient = client(whole.baseURL(), balances_.callback());
  // The line breaks and blanks around the text are trimmed, as for all whole replies; inside the
  // text the blank stays.
  EXPECT_EQ(wholeClient.completeNow(
                "s", "u", TarnAIConfig::make(TarnAIProvider::openAI, whole.baseURL() + "/v1/chat/completions", std::nullopt),
                "lm-studio"),
            "Hi there");
  EXPECT_EQ(wholeClient.completeNow(
                "s", "u", TarnAIConfig::make(TarnAIProvider::ollamaLocal, whole.baseURL() + "/api/generate", std::nullopt),
                std::nullopt),
            "generated");
}

TEST_F(TarnAIClientTests, StreamedFailuresEndAsErrorsNotAsAnswers) {
  // Deltas before the failure are kept and anything after it is dropped, so "late" is missing. A
  // streamed error without a status counts as 500, while one that carries 402 is classified like a
  // reply with that status. A body in which no event was recognised ends in emptyResponse rather
  // than as an empty answer.
  const struct {
    TarnAIProvider provider;
    std::string body;
    std::vector<std::string> deltas;
    E error;
  } rows[] = {
      {TarnAIProvider::openAI,
       sse("Partial") + "event: error\ndata: {\"message\":\"overloaded\"}\n\n" + sse("late"),
       {"Partial"},
       E::httpError(500, "overloaded")},
      {TarnAIProvider::veyraCredits,
       sse("Partial") +
           "data: {\"error\":{\"message\":\"Out of credits\",\"code\":\"insufficient_credits\",\"status\":402}}\n\n",
       {"Partial"},
       E::insufficientCredits(std::string("Out of credits"))},
      {TarnAIProvider::ollamaLocal,
       "{\"message\":{\"content\":\"Par\"}}\n{\"error\":\"model runner stopped\"}\n",
       {"Par"},
       E::httpError(500, "model runner stopped")},
      // A captive portal's page with status 200: not a single event.
      {TarnAIProvider::openAI,
       "<!DOCTYPE html><html><body>Sign in to the Wi-Fi</body></html>\n",
       {},
       E::emptyResponse()},
      {TarnAIProvider::ollamaLocal, "<html>portal</html>", {}, E::emptyResponse()},
  };
  for (const auto& row : rows) {
    FakeChatStreamServer server;
    server.script({200, {}, {{0ms, row.body}}, false});
    auto ai = client(server.baseURL(), balances_.callback());
    auto stream = ai.completeStreaming("s", "u", config(row.provider, server.baseURL()), "k");
    const Drained drained = drain(stream);
    EXPECT_EQ(drained.deltas, row.deltas) << row.body;
    EXPECT_EQ(aiError(drained.error), row.error) << row.body;
  }
  EXPECT_TRUE(balances_.all().empty());

  FakeHttpServer whole;
  // The same kind of page as a whole reply has to fail in the same way, although it too comes with
  // status 200.
  whole.script("POST", kChatPath, {200, "<!DOCTYPE html><html><body>Sign in</body></html>", {}});
  auto wholeClient = client(whole.baseURL(), balances_.callback());
  EXPECT_EQ(aiFailure([&] { wholeClient.completeNow("s", "u", config(TarnAIProvider::openAI, whole.baseURL()), "k"); }),
            E::emptyResponse());
}

TEST_F(TarnAIClientTests, AStreamWithoutDoneEndsNormallyAfterItsLastEvent) {
  FakeChatStreamServer server;
  // The second event has no line end and no end marker follows. The text still waiting when the
  // server closes must be read as a last line, or "two" would be lost.
  server.script({200, {}, {{0ms, sse("one")}, {10ms, "data: {\"choices\":[{\"delta\":{\"content\":\"two\"}}]}"}}, false});
  auto ai = client(server.baseURL(), balances_.callback());
  auto stream = ai.completeStreaming("s", "u", config(TarnAIProvider::openAI, server.baseURL()), "key");
  const Drained drained = drain(stream);
  EXPECT_FALSE(drained.error);
  EXPECT_EQ(drained.deltas, (std::vector<std::string>{"one", "two"}));
}

// Only a boolean done ends the stream: the string "true" after "lo" does not. The line that is not
// JSON is skipped, and the object split between two pieces is joined again. The line with done set
// still delivers its "!", while "late" after it is ignored. The first CR LF is split between two
// pieces as well.
TEST_F(TarnAIClientTests, OllamaLinesEndAtDoneAndTheClientClosesTheConnectionItself) {
  FakeChatStreamServer server;
  server.script({200,
                 {{"Content-Type", "application/x-ndjson"}},
                 {{0ms, "{\"message\":{\"content\":\"Hel\"},\"done\":false}\r"},
                  {15ms, "\n{\"response\":\"lo\",\"done\":\"true\"}\nnot json\n{\"message\":{\"con"},
                  {15ms, "tent\":\"!\"},\"done\":true}\n{\"message\":{\"content\":\"late\"}}\n"}},
                 true});
  auto ai = client(server.baseURL(), balances_.callback());
  const auto started = std::chrono::steady_clock::now();
  auto stream = ai.completeStreaming("s", "u", config(TarnAIProvider::ollamaLocal, server.baseURL()), "ignored");
  const Drained drained = drain(stream);
  EXPECT_FALSE(drained.error);
  EXPECT_EQ(drained.deltas, (std::vector<std::string>{"Hel", "lo", "!"}));
  // The server held the connection open: the stream ended at "done", not at a time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // The server was told to hold the connection, so a closed one can come from the client alone.
  EXPECT_TRUE(strevio::test::serveMainQueueUntil([&] { return server.closedByClient() == 1; }, 5s));
  const FakeHttpRequest sent = server.requests().at(0);
  EXPECT_EQ(sent.header("Accept"), "*/*");
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
  EXPECT_EQ(json::parse(sent.body)["stream"], true);
}

TEST_F(TarnAIClientTests, CreditsStreamsDeliverTheRunningBalanceOnceAtTheEnd) {
  FakeChatStreamServer server;
  // The headers give 5.5 dollars and 80 credits to begin with. The events then replace the credits
  // with 60 and with 41 but leave the dollars alone, so the single report at the end is {5.5, 41}.
  server.script({200,
                 {{"X-Veyra-Available-Usd", "5.5"}, {"X-Veyra-Credits-Available", "80"}},
                 {{0ms, sse("a")},
                  {5ms, "data: {\"veyra_billing\":{\"credits_available\":\"60\"}}\n\n"},
                  {5ms, "data: {\"veyra_billing\":{\"credits_available\":41},\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n"
                        "data: [DONE]\n"}},
                 false});
  auto ai = client(server.baseURL(), balances_.callback());
  // The stream below is started without a key, so this token is what authorises it.
  manager(server.baseURL()).saveToken("saved");
  auto stream = ai.completeStreaming("s", "u", config(TarnAIProvider::veyraCredits, server.baseURL()), std::nullopt);
  const Drained drained = drain(stream);
  EXPECT_FALSE(drained.error);
  EXPECT_EQ(drained.deltas, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(balances_.all(), (std::vector<TarnAIBillingBalance>{{5.5, 41.0}}));
  const FakeHttpRequest sent = server.requests().at(0);
  EXPECT_EQ(sent.header("Authorization"), "Bearer saved");
  EXPECT_EQ(sent.header("X-Veyra-App"), TarnCreditsAccountManager::currentAppHeader());
  EXPECT_EQ(sent.header("Accept"), "text/event-stream");
}

TEST_F(TarnAIClientTests, ErrorBodiesAreReadUpToTheirLimitAndClassified) {
  // Pushes a body over the limit, so what the client keeps is cut in the middle of a string and no
  // longer parses. The code is then found by searching the text, but app and message cannot be
  // read, hence nullopt although "Lumen" stands in the part that was received. The short row with
  // the same code gives both.
  const std::string filler(20000, 'z');
  const struct {
    int status;
    std::string body;
    E expected;
  } rows[] = {
      {402, R"({"error":{"code":"app_budget_exceeded","app":"Lumen"},"message":")" + filler + R"("})",
       E::appBudgetExceeded(std::nullopt, std::nullopt)},
      {402, R"({"error":{"code":"insufficient"},"message":")" + filler + R"("})", E::insufficientCredits(std::nullopt)},
      {402, R"({"code":"app_budget_exceeded","app":"Lumen","message":"cap"})",
       E::appBudgetExceeded(std::string("Lumen"), std::string("cap"))},
      {500, R"({"message":"down"})", E::httpError(500, "down")},
  };
  for (const auto& row : rows) {
    FakeChatStreamServer server;
    // A body beyond the limit is held open after its end: the client must stop reading by itself.
    const std::size_t cut = std::min<std::size_t>(5000, row.body.size());
    const bool beyondLimit = row.body.size() > TarnAIClient::streamingErrorBodyLimit;
    // Sent in two pieces, so the client has to collect the body before judging it. For a body of
    // up to 5000 bytes the cut equals its size, and the second piece is an empty string.
    server.script({row.status, {}, {{0ms, row.body.substr(0, cut)}, {10ms, row.body.substr(cut)}}, beyondLimit});
    auto ai = client(server.baseURL(), balances_.callback());
    auto stream = ai.completeStreaming("s", "u", config(TarnAIProvider::veyraCredits, server.baseURL()), "k");
    const Drained drained = drain(stream);
    EXPECT_TRUE(drained.deltas.empty());
    EXPECT_EQ(aiError(drained.error), row.expected) << row.status << " " << row.body.substr(0, 60);
    // The server closes the short bodies itself, so just the held ones can show that the client
    // hung up.
    if (beyondLimit) {
      EXPECT_TRUE(strevio::test::serveMainQueueUntil([&] { return server.closedByClient() == 1; }, 5s));
    }
  }
  EXPECT_TRUE(balances_.all().empty());
}

TEST_F(TarnAIClientTests, AConsumerThatStopsAfterTwoDeltasClosesTheConnection) {
  FakeChatStreamServer server;
  server.script({200, {}, {{0ms, sse("one") + sse("two")}, {50ms, sse("three")}}, true});
  auto ai = client(server.baseURL(), balances_.callback());
  {
    // The stream lives in its own block so that it is destroyed while the server still has an
    // event to send. Its destruction must end the transfer, as nobody calls cancel().
    auto stream = ai.completeStreaming("s", "u", config(TarnAIProvider::veyraCredits, server.baseURL()), "k");
    EXPECT_EQ(stream.next(), "one");
    EXPECT_EQ(stream.next(), "two");
  }  // dropped here
  EXPECT_TRUE(strevio::test::serveMainQueueUntil([&] { return server.closedByClient() == 1; }, 5s));
  // The balance belongs to the end of a stream, and this one was dropped before reaching it.
  EXPECT_TRUE(balances_.all().empty());
}

TEST_F(TarnAIClientTests, CancellingEndsTheStreamPromptlyWithoutErrorOrBalance) {
  FakeChatStreamServer server;
  // The header holds a balance that would be reported at a normal end, so the empty log below
  // shows that cancelling suppresses it.
  server.script({200, {{"X-Veyra-Available-Usd", "5"}}, {{0ms, sse("first")}}, true});
  auto ai = client(server.baseURL(), balances_.callback());
  auto stream = ai.completeStreaming("s", "u", config(TarnAIProvider::veyraCredits, server.baseURL()), "k");
  // Reading one delta first makes sure that the transfer is running before it is cancelled.
  EXPECT_EQ(stream.next(), "first");
  std::atomic<bool> ended{false};
  // Starts with a value, so that a nullopt afterwards must have come from next().
  std::optional<std::string> afterCancel = std::string("unset");
  std::exception_ptr error;
  // next() blocks while no delta is there, so it needs a thread of its own for this one to call
  // cancel().
  std::thread consumer([&] {
    try {
      afterCancel = stream.next();
    } catch (...) {
      error = std::current_exception();
    }
    ended = true;
  });
  // Gives the consumer time to block in next(); the check after it shows that the stream really
  // was waiting and had not ended by itself.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(ended.load());
  const auto cancelledAt = std::chrono::steady_clock::now();
  stream.cancel();
  // Has to come before afterCancel and error are read: neither is atomic, and the join is what
  // orders the consumer's writes before these reads.
  consumer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 200ms);
  EXPECT_EQ(afterCancel, std::nullopt);
  EXPECT_FALSE(error);
  // The transfer itself stops: the server sees its connection closed.
  EXPECT_TRUE(strevio::test::serveMainQueueUntil([&] { return server.closedByClient() == 1; }, 2s));
  EXPECT_TRUE(balances_.all().empty());
}

TEST_F(TarnAIClientTests, ACoroutineConsumesTheStreamOnTheMainQueue) {
  FakeChatStreamServer server;
  server.script({200, {}, {{0ms, sse("x")}, {20ms, sse("y") + "data: [DONE]\n"}}, false});
  auto ai = client(server.baseURL(), balances_.callback());
  std::vector<std::string> deltas;
  bool onMainThread = true;
  const auto mainThread = std::this_thread::get_id();
  // The closure is a temporary, which is enough here because the call returns once the coroutine
  // has finished. The stream is a local of the coroutine and ends with it.
  platform::MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    auto stream = ai.completeStreaming("s", "u", config(TarnAIProvider::openAI, server.baseURL()), "k");
    while (auto delta = co_await stream.nextAsync()) {
      // Combined with the earlier value, so one delta resumed on another thread leaves the flag
      // false for good. The comparison of the deltas below shows that the loop ran at all.
      onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
      deltas.push_back(*delta);
    }
  }());
  EXPECT_EQ(deltas, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(onMainThread);
}

}  // namespace
}  // namespace tarn
