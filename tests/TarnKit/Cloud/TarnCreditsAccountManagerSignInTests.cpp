// The manager's sign-in operations against the fake gateway, with the test acting as the browser.
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Net/HttpTransportError.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnLoopbackPages.h"
#include "TarnKit/Cloud/TarnPKCECrypto.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/Cloud/LoopbackTestClient.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using strevio::test::FakeHttpAnswer;
using strevio::test::FakeHttpServer;
using Kind = TarnCreditsError::Kind;

// If a name occurs twice the later value wins, and an item without a value becomes empty text.
// Tests that care about the order of the items read queryItems directly.
std::map<std::string, std::string> queryOf(const platform::Url& url) {
  std::map<std::string, std::string> items;
  for (const auto& item : url.queryItems()) items[item.name] = item.value.value_or("");
  return items;
}

// Text that does not parse gives a JSON null, so a comparison with an expected object fails
// instead of dereferencing nothing.
nlohmann::json jsonOf(const std::string& text) {
  const auto value = platform::JsonReader::parse(text);
  return value ? *value : nlohmann::json();
}

// Runs a manager against a fake gateway while the test thread plays the browser. start launches a
// sign-in on another thread and returns once the connect address is known; the test then calls the
// loopback port found in that address, and finish or failureOf collects the outcome. The event
// list is written from the sign-in thread, so access to it goes through the mutex.
class TarnCreditsAccountManagerSignInTests : public testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    // The page comparisons expect English text, so the language is fixed instead of being left to
    // the machine's settings.
    defaults_->set(TarnLanguage::defaultsKey, std::string("en"));
    ::unsetenv("VEYRA_API_URL");
    accounts_ =
        std::make_unique<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt, server_.baseURL());
    // Records the address and reports success without starting a browser. It runs on the sign-in
    // thread, hence the lock.
    accounts_->setBrowserOpener(TarnBrowserOpener([this](const std::string& address) {
      std::lock_guard lock(mutex_);
      events_.push_back("open " + address);
      return true;
    }));
  }
  // Detaches the in-memory defaults, so that settings from this test do not carry over into the
  // next one.
  void TearDown() override { platform::UserDefaults::replaceStandard(nullptr); }

  // A sign-in in progress. The future delivers the token or rethrows the sign-in's exception.
  // Because it comes from std::async, destroying it waits for the thread, so a test should bring
  // the sign-in to an end before dropping this.
  struct Running {
    std::future<std::string> token;
    platform::Url connect;
  };

  // Starts a browser sign-in on its own thread and waits for its connect address.
  Running start(std::string portal = "https://portal.example/", bool openBrowser = true,
                std::shared_ptr<TarnLoopbackCancelSignal> signal = nullptr, double timeout = 30) {
    // A promise cannot be copied, but the lambdas below capture by value. Sharing it lets their
    // copies refer to one promise and keeps it alive after this function returns.
    auto announced = std::make_shared<std::promise<platform::Url>>();
    auto future = announced->get_future();
    Running running{std::async(std::launch::async,
                               [=, this] {
                                 return accounts_->startOneClickSignIn(
                                     portal, timeout, openBrowser, false,
                                     [this, announced](const platform::Url& url) {
                                       {
                                         std::lock_guard lock(mutex_);
                                         // Logged before the promise is fulfilled, so once start
                                         // returns the "ready" event is already in the list.
                                         events_.push_back("ready " + url.absoluteString());
                                       }
                                       announced->set_value(url);
                                     },
                                     signal);
                               }),
                    *platform::Url::parse("http://x")};
    // Throwing or returning here would block in the future's destructor until the sign-in ended,
    // so a sign-in that announces nothing stops the test program at once.
    if (future.wait_for(20s) != std::future_status::ready) std::abort();
    running.connect = future.get();
    return running;
  }

  // The connect address carries the loopback address in its redirect_uri item, and the port is
  // read from there. An address without that item or without a port breaks this helper's
  // precondition.
  static uint16_t callbackPort(const platform::Url& connect) {
    return static_cast<uint16_t>(*platform::Url::parse(queryOf(connect).at("redirect_uri"))->port());
  }

  // Waits with a limit so that a stuck sign-in cannot hang the run. The get call rethrows a
  // failure from the other thread and uses up the future, so this works once per sign-in.
  static std::string finish(Running& running) {
    if (running.token.wait_for(30s) != std::future_status::ready) std::abort();
    return running.token.get();
  }

  // Other exception types pass through to the test. The value returned after a recorded failure
  // merely completes the function.
  static Kind failureOf(Running& running) {
    try {
      finish(running);
    } catch (const TarnCreditsError& error) {
      return error.kind();
    }
    ADD_FAILURE() << "the sign-in did not fail with TarnCreditsError";
    return Kind::notSignedIn;
  }

  // Members are destroyed in reverse order, so the manager goes before the gateway and the home
  // directory that it was built with.
  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  FakeHttpServer server_;
  std::unique_ptr<TarnCreditsAccountManager> accounts_;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

TEST_F(TarnCreditsAccountManagerSignInTests, TheConnectAddressHasItsFiveItemsInOrder) {
  server_.script("POST", "/v1/connect/token", {200, R"({"access_token":"tok"})", {}});
  Running running = start("//https://portal.example//");
  const std::string text = running.connect.absoluteString();
  const auto items = running.connect.queryItems();
  ASSERT_EQ(items.size(), 5u);
  const char* names[] = {"redirect_uri", "code_challenge", "code_challenge_method", "state", "client"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(items[i].name, names[i]);
  const uint16_t port = callbackPort(running.connect);
  EXPECT_EQ(text.substr(0, text.find('?')), "https://portal.example/baglan");
  EXPECT_EQ(items[0].value, "http://127.0.0.1:" + std::to_string(port));
  // The colon and slashes of the redirect address stay unescaped in the query text. The trailing
  // "&" makes sure that nothing follows the port.
  EXPECT_NE(text.find("redirect_uri=http://127.0.0.1:" + std::to_string(port) + "&"), std::string::npos);
  // A SHA-256 hash has 32 bytes. At 6 bits per character, 256 bits need 43 base64url characters
  // without padding.
  EXPECT_EQ(items[1].value->size(), 43u);
  EXPECT_EQ(items[2].value, "S256");
  // 22 characters are what 16 bytes take in unpadded base64url: 128 bits divided by 6, rounded up.
  EXPECT_EQ(items[3].value->size(), 22u);
  EXPECT_EQ(items[4].value, TarnCreditsAccountManager::currentAppHeader());
  // The blank of the application header is encoded.
  EXPECT_NE(text.find("&client=" + platform::Url::percentEncode(TarnCreditsAccountManager::currentAppHeader(), "/")),
            std::string::npos);

  // Answering the callback lets the sign-in end; without it finish would wait for the deadline.
  test::askServer(port, test::getRequest("/?code=c&state=" + *items[3].value));
  EXPECT_EQ(finish(running), "tok");
  // The sign-in has finished, so the list is complete. The ready callback must come before the
  // browser is opened.
  std::lock_guard lock(mutex_);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0], "ready " + text);
  EXPECT_EQ(events_[1], "open " + text);
}

// Requests that carry no code, such as the one for the icon or a callback with just the state, get
// an answer but do not end the sign-in. The later callback with a code still succeeds on the same
// port.
TEST_F(TarnCreditsAccountManagerSignInTests, TheWholeBrowserSignInRedeemsThePKCEPair) {
  server_.script("POST", "/v1/connect/token", {200, R"({"access_token":" tok-1 ","token_type":"bearer"})", {}});
  Running running = start();
  const auto query = queryOf(running.connect);
  const uint16_t port = callbackPort(running.connect);
  EXPECT_EQ(test::askServer(port, test::getRequest("/favicon.ico")), TarnLoopbackPages::noContentResponse());
  EXPECT_EQ(test::askServer(port, test::getRequest("/callback?state=" + query.at("state"))),
            TarnLoopbackPages::missingCodeResponse(TarnLanguage::en));
  // The code decodes to " abc " and is trimmed, so the gateway must receive "abc".
  const std::string page =
      test::askServer(port, test::getRequest("/callback?code=%20abc%20&state=" + query.at("state")));
  EXPECT_EQ(page, TarnLoopbackPages::successResponse(TarnLanguage::en));
  // The caller gets the token exactly as the gateway sent it, while the saved copy is trimmed.
  EXPECT_EQ(finish(running), " tok-1 ");
  EXPECT_EQ(accounts_->savedToken(), "tok-1");

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/connect/token");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // The exchange is authorised by the code and its verifier, so it carries neither a bearer token
  // nor the application header.
  EXPECT_FALSE(requests[0].header("Authorization"));
  EXPECT_FALSE(requests[0].header("X-Veyra-App"));
  const auto body = jsonOf(requests[0].body);
  EXPECT_EQ(body.at("code"), "abc");
  // The gateway's check: the verifier hashes to the challenge the portal was given.
  const std::string verifier = body.at("code_verifier");
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(TarnPKCECrypto::sha256Base64URL(verifier), query.at("code_challenge"));
  // The port is closed afterwards.
  EXPECT_LT(test::connectLoopback(port), 0);
}

// A 200 answer is still a failure when it has no usable token: an empty token or text that is not
// JSON becomes a server error with status 200 and the body as its message. A body that is not
// UTF-8 gives an empty message.
TEST_F(TarnCreditsAccountManagerSignInTests, AFailedRedeemShowsItsPageAndSavesNothing) {
  const struct {
    FakeHttpAnswer answer;
    TarnCreditsError expected;
  } rows[] = {
      {{401, "nope", {}}, TarnCreditsError::serverError(401, "nope")},
      {{200, R"({"access_token":""})", {}}, TarnCreditsError::serverError(200, R"({"access_token":""})")},
      {{200, "not json", {}}, TarnCreditsError::serverError(200, "not json")},
      {{500, "\xff", {}}, TarnCreditsError::serverError(500, "")},
  };
  for (const auto& row : rows) {
    server_.script("POST", "/v1/connect/token", row.answer);
    Running running = start();
    const uint16_t port = callbackPort(running.connect);
    // The browser's request is answered after the exchange with the gateway, which is how its page
    // can show that the exchange failed.
    EXPECT_EQ(test::askServer(port, test::getRequest("/?code=c&state=" + queryOf(running.connect).at("state"))),
              TarnLoopbackPages::redeemFailureResponse(TarnLanguage::en));
    try {
      finish(running);
      ADD_FAILURE() << row.answer.body;
    } catch (const TarnCreditsError& error) {
      EXPECT_EQ(error, row.expected);
    }
    // The loopback port must be closed after a failure as well, not just after a success.
    EXPECT_LT(test::connectLoopback(port), 0);
  }
  EXPECT_FALSE(accounts_->savedToken());
}

TEST_F(TarnCreditsAccountManagerSignInTests, AnUnreachableGatewayDuringRedeemRethrowsTheTransportError) {
  // This replaces the manager from SetUp and so loses the recording opener, which is why the
  // sign-in below is started with opening the browser turned off.
  accounts_ = std::make_unique<TarnCreditsAccountManager>(
      home_.root().file("veyra"), std::nullopt, "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()));
  Running running = start("https://portal.example", false);
  EXPECT_EQ(test::askServer(callbackPort(running.connect),
                            test::getRequest("/?code=c&state=" + queryOf(running.connect).at("state"))),
            TarnLoopbackPages::redeemFailureResponse(TarnLanguage::en));
  // A connection failure keeps its own type instead of being turned into a TarnCreditsError,
  // though the browser sees the same page as for a refused code.
  EXPECT_THROW(finish(running), platform::HttpTransportError);
}

// Both a state that does not match and a refusal sent by the portal end the sign-in at once.
// Neither may lead to a request to the gateway, even though the first one carries a code.
TEST_F(TarnCreditsAccountManagerSignInTests, CallbackFailuresEndTheSignInWithoutAToken) {
  Running wrongState = start();
  test::askServer(callbackPort(wrongState.connect), test::getRequest("/?code=c&state=forged"));
  EXPECT_EQ(failureOf(wrongState), Kind::signInFailed);

  Running declined = start();
  test::askServer(callbackPort(declined.connect),
                  test::getRequest("/?error=access_denied&state=" + queryOf(declined.connect).at("state")));
  EXPECT_EQ(failureOf(declined), Kind::signInFailed);
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_FALSE(accounts_->savedToken());
}

TEST_F(TarnCreditsAccountManagerSignInTests, ACodeThatIsNotUtf8FailsAsACodeThatCouldNotBeRedeemed) {
  // The byte FF does not occur in UTF-8, C3 must be followed by a continuation byte and 28 is not
  // one, and ED A0 80 would encode a surrogate.
  for (const std::string code : {"%FF", "ab%C3%28", "%ED%A0%80"}) {
    SCOPED_TRACE(code);
    Running running = start();
    const std::string state = queryOf(running.connect).at("state");
    EXPECT_EQ(test::askServer(callbackPort(running.connect), test::getRequest("/?code=" + code + "&state=" + state)),
              TarnLoopbackPages::redeemFailureResponse(TarnLanguage::en));
    try {
      finish(running);
      ADD_FAILURE() << "the sign-in succeeded";
    } catch (const TarnCreditsError& error) {
      // The caller sees the same kind of failure as for an expired code, not an error about text
      // encoding.
      EXPECT_EQ(error, TarnCreditsError::signInFailed("Connection code expired or invalid"));
    } catch (const std::exception& error) {
      ADD_FAILURE() << "not a sign-in error: " << error.what();
    }
  }
  EXPECT_TRUE(server_.requests().empty());  // nothing that could not be a code goes to the gateway
  EXPECT_FALSE(accounts_->savedToken());
}

TEST_F(TarnCreditsAccountManagerSignInTests, CancellingAndTheDeadline) {
  auto signal = std::make_shared<TarnLoopbackCancelSignal>();
  // The deadline of 300 seconds is far beyond the 30 that finish waits, so the sign-in can end in
  // time here through the signal alone.
  Running cancelled = start("https://portal.example", false, signal, 300);
  const uint16_t port = callbackPort(cancelled.connect);
  signal->cancel();
  EXPECT_EQ(failureOf(cancelled), Kind::signInCancelled);
  EXPECT_LT(test::connectLoopback(port), 0);
  // The signal is closed with the sign-in; cancelling again is harmless.
  EXPECT_EQ(signal->readFD(), -1);
  signal->cancel();

  // With no callback and no signal, the sign-in has to end by itself after 0.3 seconds.
  Running timedOut = start("https://portal.example", false, nullptr, 0.3);
  EXPECT_EQ(failureOf(timedOut), Kind::signInTimedOut);
}

// The call runs directly on the test thread, so it must throw before it starts waiting for a
// callback. Plain http to a portal that is not loopback, another scheme, text that is no address
// and an empty portal are refused alike.
TEST_F(TarnCreditsAccountManagerSignInTests, AConnectPageThatIsNotSecureIsNeverOpened) {
  for (const std::string portal : {"http://portal.example", "ftp://portal.example", "not a url", ""}) {
    EXPECT_THROW(accounts_->startOneClickSignIn(portal, 5, true, false, nullptr), TarnCreditsError) << portal;
  }
  std::lock_guard lock(mutex_);
  EXPECT_TRUE(events_.empty());
}

TEST_F(TarnCreditsAccountManagerSignInTests, DeviceSignInStartsWithTheClientName) {
  server_.script("POST", "/v1/device/code",
                 {200,
                  R"({"device_code":"dc","user_code":"ABCD-EFGH","verification_uri":"https://p.example/cihaz",)"
                  R"("verification_uri_complete":"https://p.example/cihaz?c=ABCD","expires_in":600,"interval":5})",
                  {}});
  const TarnDeviceSignInStart start = accounts_->startDeviceSignIn("Strevio");
  EXPECT_EQ(start.deviceCode, "dc");
  EXPECT_EQ(start.userCode, "ABCD-EFGH");
  EXPECT_EQ(start.interval, 5);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The name passed in is sent with " macOS" added, and the body holds nothing else.
  EXPECT_EQ(jsonOf(requests[0].body), nlohmann::json({{"client", "Strevio macOS"}}));
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(requests[0].header("Authorization"));
  EXPECT_FALSE(requests[0].header("X-Veyra-App"));

  // A failed status becomes a server error with its body, whereas a 200 answer that lacks required
  // fields is a decoding error. Callers have to handle both types.
  server_.script("POST", "/v1/device/code", {503, "down", {}});
  try {
    accounts_->startDeviceSignIn("S");
    ADD_FAILURE();
  } catch (const TarnCreditsError& error) {
    EXPECT_EQ(error, TarnCreditsError::serverError(503, "down"));
  }
  server_.script("POST", "/v1/device/code", {200, R"({"device_code":"dc"})", {}});
  EXPECT_THROW(accounts_->startDeviceSignIn("S"), platform::JsonDecodingError);
}

// A known error code decides the result whatever the status: authorization_pending means pending
// with 400, 428 and 200 alike. Codes are matched with their exact case, and invalid_grant counts
// as expired. Other answers, including a token sent with status 401, become server errors with the
// full body.
TEST_F(TarnCreditsAccountManagerSignInTests, EveryDevicePollAnswer) {
  using Case = TarnDevicePollResult::Case;
  // Each row sets either the result or the error, and the missing one makes the matching assertion
  // below fail if the poll ends the other way.
  const struct {
    int status;
    std::string body;
    std::optional<TarnDevicePollResult> result;
    std::optional<TarnCreditsError> error;
  } rows[] = {
      {200, R"({"access_token":"dev-token"})", TarnDevicePollResult::approved("dev-token"), std::nullopt},
      {400, R"({"error":"authorization_pending"})", TarnDevicePollResult::pending(), std::nullopt},
      {428, R"({"error":"authorization_pending"})", TarnDevicePollResult::pending(), std::nullopt},
      {400, R"({"error":"slow_down"})", TarnDevicePollResult::slowDown(), std::nullopt},
      {403, R"({"error":"access_denied"})", TarnDevicePollResult::denied(), std::nullopt},
      {400, R"({"error":"expired_token"})", TarnDevicePollResult::expired(), std::nullopt},
      {400, R"({"error":"invalid_grant"})", TarnDevicePollResult::expired(), std::nullopt},
      {200, R"({"error":"authorization_pending"})", TarnDevicePollResult::pending(), std::nullopt},
      {200, R"({"access_token":""})", std::nullopt, TarnCreditsError::serverError(200, R"({"access_token":""})")},
      {400, R"({"error":"Authorization_Pending"})", std::nullopt,
       TarnCreditsError::serverError(400, R"({"error":"Authorization_Pending"})")},
      {400, R"({"error":7})", std::nullopt, TarnCreditsError::serverError(400, R"({"error":7})")},
      {500, "oops", std::nullopt, TarnCreditsError::serverError(500, "oops")},
      {401, R"({"access_token":"t"})", std::nullopt, TarnCreditsError::serverError(401, R"({"access_token":"t"})")},
      {200, "[1]", std::nullopt, TarnCreditsError::serverError(200, "[1]")},
  };
  for (const auto& row : rows) {
    server_.script("POST", "/v1/device/token", {row.status, row.body, {}});
    try {
      const TarnDevicePollResult result = accounts_->pollDeviceSignIn("the-device");
      ASSERT_TRUE(row.result) << row.body;
      EXPECT_EQ(result, *row.result) << row.body;
    } catch (const TarnCreditsError& error) {
      ASSERT_TRUE(row.error) << row.body;
      EXPECT_EQ(error, *row.error) << row.body;
    }
  }
  // The first row's approval saved this token, and the failures after it must leave it in place.
  EXPECT_EQ(accounts_->savedToken(), "dev-token");
  const auto requests = server_.requests();
  EXPECT_EQ(jsonOf(requests.front().body), nlohmann::json({{"device_code", "the-device"}}));
  EXPECT_FALSE(requests.front().header("Authorization"));
  (void)Case::approved;
}

// Plain http is refused for a gateway that is not on loopback, before the code, verifier or device
// code could be sent over it.
TEST_F(TarnCreditsAccountManagerSignInTests, SignInRequestsGoOnlyToSecureGateways) {
  accounts_ =
      std::make_unique<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt, "http://gateway.example");
  // The three calls share one check, so they are run through a table; the label names the call in
  // a failure message.
  const struct {
    const char* label;
    std::function<void()> call;
  } rows[] = {
      {"redeem", [&] { accounts_->redeemConnectCode("c", "v"); }},
      {"device code", [&] { accounts_->startDeviceSignIn("S"); }},
      {"poll", [&] { accounts_->pollDeviceSignIn("d"); }},
  };
  for (const auto& row : rows) {
    try {
      row.call();
      ADD_FAILURE() << row.label;
    } catch (const TarnCreditsError& error) {
      EXPECT_EQ(error.kind(), Kind::invalidGatewayURL) << row.label;
    }
  }
}

}  // namespace
}  // namespace tarn
