// The wallet store over the real gateway client, against the fake gateway on 127.0.0.1, with the test
// acting as the browser and the device sign-in in virtual time.
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsAccountStore.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/Cloud/LoopbackTestClient.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using strevio::test::FakeHttpServer;
using strevio::test::serveMainQueueUntil;

// Adjacent raw literals join into one JSON object. The available amount is above zero and no
// budget or warning is present, so a store that loads this answer reports itself healthy.
constexpr const char* kProfile = R"({"email":"user@example.com","balance_micros":9000000,)"
                                 R"("available_micros":9000000,"portal_url":"https://portal.example"})";
// One provider with the status "active", which the browser test then expects as the single entry
// of activeAIProviders().
constexpr const char* kModels =
    R"({"credit_unit_micros":1000,"aliases":[],"providers":[{"id":"openai","name":"OpenAI","description":"",)"
    R"("status":"active","price_multiplier":1,"hold_usd":0.1,"models":["gpt"]}]})";

// Stands in for the store's timer: the requested wait is recorded, the manual clock jumps by the
// same amount, and the coroutine ends without real waiting. The clock and the vector are held by
// pointer and must outlive the awaitable.
asio::awaitable<void> virtualSleep(platform::ManualClock* clock, std::vector<double>* slept, double seconds) {
  slept->push_back(seconds);
  clock->advance(seconds);
  co_return;
}

// Joins a real store and a real manager to the fake gateway. The wait and the page opener are
// replaced, so sign-ins run their full course over HTTP without a browser and without real polling
// delays.
class TarnCreditsAccountStoreEndToEndTests : public testing::Test {
 protected:
  // The in-memory defaults go in first, because the language is read through the process-wide
  // defaults. English is fixed since error texts are compared, and the channel is one that permits
  // external portal links.
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    defaults_->set(TarnLanguage::defaultsKey, std::string("en"));
    TarnDistributionChannel::setRuntimeOverride(TarnDistributionChannel::directWeb);
    ::unsetenv("VEYRA_API_URL");
    // The token folder lies inside the scoped home, so a saved token stays within one test. The
    // last argument sends the manager's requests to the fake gateway.
    manager_ = std::make_shared<TarnCreditsAccountManager>(home_.root().file("veyra"), std::nullopt, server_.baseURL());
    // The manager may call this from a thread that is not the test's, so the list is written under
    // the mutex. Returning true reports the page as opened although no browser starts.
    manager_->setBrowserOpener(TarnBrowserOpener([this](const std::string& address) {
      std::lock_guard lock(mutex_);
      browserOpened_.push_back(address);
      return true;
    }));
    TarnCreditsAccountStore::Environment environment;
    environment.clock = &clock_;
    environment.sleep = [this](double seconds) { return virtualSleep(&clock_, &slept_, seconds); };
    // The store has its own opener and its own list, so a test can tell a device page opened by
    // the store from a connect page opened by the manager.
    environment.opener = TarnBrowserOpener([this](const std::string& address) {
      pagesOpened_.push_back(address);
      return true;
    });
    store_ = TarnCreditsAccountStore::create(manager_, std::move(environment));
    // A refresh asks for these two paths. A test can script the same path again to change the
    // answer, as the expired session test does with /v1/me.
    server_.script("GET", "/v1/me", {200, kProfile, {}});
    server_.script("GET", "/v1/ai/models", {200, kModels, {}});
  }
  // The sign-in is cancelled first and the main queue then served briefly, so that leftover steps
  // run while the overrides still hold. Both overrides are process-wide and have to be undone for
  // the tests that follow.
  void TearDown() override {
    store_->cancelPendingSignIn();
    strevio::test::serveMainQueueFor(20ms);
    TarnDistributionChannel::setRuntimeOverride(std::nullopt);
    platform::UserDefaults::replaceStandard(nullptr);
  }

  // Gives the requests as "METHOD target" in the order the server recorded them, so a test can
  // compare the whole conversation and notice an extra or misplaced call.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& request : server_.requests()) out.push_back(request.method + " " + request.target);
    return out;
  }

  // Members are destroyed in reverse order, so the store and the manager are released before the
  // clock, the lists and the server that they use.
  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  FakeHttpServer server_;
  platform::ManualClock clock_{platform::Date(2'000'000)};
  std::vector<double> slept_;
  std::mutex mutex_;
  std::vector<std::string> browserOpened_;
  std::vector<std::string> pagesOpened_;
  std::shared_ptr<TarnCreditsAccountManager> manager_;
  std::shared_ptr<TarnCreditsAccountStore> store_;
};

TEST_F(TarnCreditsAccountStoreEndToEndTests, BrowserSignInThroughTheLoopbackCallback) {
  server_.script("POST", "/v1/connect/token", {200, R"({"access_token":"browser-token"})", {}});
  store_->startOneClickSignIn();
  // The start call returns before the connect address is known. Serving the main queue lets the
  // address reach pendingConnectURL().
  ASSERT_TRUE(serveMainQueueUntil([&] { return store_->pendingConnectURL().value().has_value(); }));
  const platform::Url connect = *store_->pendingConnectURL().value();
  std::map<std::string, std::string> query;
  for (const auto& item : connect.queryItems()) query[item.name] = item.value.value_or("");
  // The loopback listener's port is known only from the redirect_uri inside the connect address,
  // so it is parsed from there.
  const auto port = static_cast<uint16_t>(*platform::Url::parse(query["redirect_uri"])->port());

  // The browser comes back with the code; the manager redeems it on its worker thread.
  const std::string page = test::askServer(port, test::getRequest("/?code=the-code&state=" + query["state"]));
  EXPECT_EQ(test::statusLine(page), "HTTP/1.1 200 OK");
  ASSERT_TRUE(serveMainQueueUntil([&] { return !store_->isSigningIn().value(); }));

  EXPECT_TRUE(store_->isSignedIn().value());
  EXPECT_EQ(store_->profile().value()->email, "user@example.com");
  ASSERT_EQ(store_->activeAIProviders().value().size(), 1u);
  EXPECT_EQ(store_->activeAIProviders().value()[0].id, "openai");
  EXPECT_EQ(store_->healthStatus(), TarnCreditsHealthStatus::healthy);
  EXPECT_FALSE(store_->pendingConnectURL().value());
  EXPECT_FALSE(store_->lastError().value());
  EXPECT_EQ(manager_->savedToken(), "browser-token");
  // The order matters: the code is exchanged for a token before the profile and the model list are
  // requested.
  EXPECT_EQ(targets(), (std::vector<std::string>{"POST /v1/connect/token", "GET /v1/me", "GET /v1/ai/models"}));
  std::lock_guard lock(mutex_);
  EXPECT_EQ(browserOpened_, std::vector<std::string>{connect.absoluteString()});
  // Searching backwards from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(connect.absoluteString().rfind(TarnCreditsAccountManager::defaultPortalURL() + "/baglan?", 0), 0u);
}

TEST_F(TarnCreditsAccountStoreEndToEndTests, DeviceSignInInVirtualTime) {
  server_.script("POST", "/v1/device/code",
                 {200,
                  R"({"device_code":"dc","user_code":"ABCD","verification_uri":"https://portal.example/cihaz",)"
                  R"("verification_uri_complete":"https://portal.example/cihaz?c=ABCD","expires_in":600,"interval":7})",
                  {}});
  server_.script("POST", "/v1/device/token", {200, R"({"access_token":"device-token"})", {}});
  store_->startDeviceSignIn();
  ASSERT_TRUE(serveMainQueueUntil([&] { return !store_->isSigningIn().value(); }));
  // One wait of 7 seconds, the gateway's interval, comes before the first poll. That poll is
  // approved, so no second wait follows.
  EXPECT_EQ(slept_, std::vector<double>{7});
  // The complete address, which already carries the code, is preferred to the plain one.
  EXPECT_EQ(pagesOpened_, std::vector<std::string>{"https://portal.example/cihaz?c=ABCD"});
  EXPECT_TRUE(store_->isSignedIn().value());
  EXPECT_FALSE(store_->pendingDeviceSignIn().value());
  EXPECT_EQ(manager_->savedToken(), "device-token");
  EXPECT_EQ(targets(), (std::vector<std::string>{"POST /v1/device/code", "POST /v1/device/token", "GET /v1/me",
                                                 "GET /v1/ai/models"}));
}

TEST_F(TarnCreditsAccountStoreEndToEndTests, ManualTokenExpiredSessionAndSignOut) {
  server_.script("POST", "/v1/logout", {204, "", {}});
  EXPECT_TRUE([&] {
    std::optional<bool> result;
    // The store and the output pointer are parameters, so the coroutine frame holds them and does
    // not depend on captures of a temporary lambda.
    platform::MainQueue::runUntilComplete(
        [](std::shared_ptr<TarnCreditsAccountStore> store, std::optional<bool>* out) -> asio::awaitable<void> {
          *out = co_await store->saveManualToken(" pasted ");
        }(store_, &result));
    return *result;
  }());
  EXPECT_EQ(manager_->savedToken(), "pasted");
  // The pasted text reaches the gateway without its surrounding blanks, already on the first
  // request.
  EXPECT_EQ(server_.requests()[0].header("Authorization"), "Bearer pasted");

  server_.script("GET", "/v1/me", {401, "expired", {}});
  platform::MainQueue::runUntilComplete(store_->refresh());
  EXPECT_FALSE(store_->isSignedIn().value());
  EXPECT_EQ(store_->lastError().value(), TarnCreditsError::unauthorized().errorDescription());
  // A 401 signs the store out but leaves the saved token in place. Removing it is the job of
  // signOut() below.
  EXPECT_EQ(manager_->savedToken(), "pasted");

  platform::MainQueue::runUntilComplete(store_->signOut());
  EXPECT_FALSE(manager_->savedToken());
  EXPECT_FALSE(store_->lastError().value());
  EXPECT_EQ(targets().back(), "POST /v1/logout");
}

TEST_F(TarnCreditsAccountStoreEndToEndTests, ABrowserSignInCanRefreshTheSharedStore) {
  // The shared store's client is the shared manager; both point at the fake gateway and this folder.
  ::setenv("VEYRA_API_URL", server_.baseURL().c_str(), 1);
  ::setenv("VEYRA_ACCOUNT_DIR", home_.root().file("veyra").c_str(), 1);
  server_.script("POST", "/v1/connect/token", {200, R"({"access_token":"shared-token"})", {}});
  auto announced = std::make_shared<std::promise<platform::Url>>();
  auto connect = announced->get_future();
  // This call blocks until the browser has answered, so it gets its own thread. The test's thread
  // must stay free to serve the main queue.
  auto signIn = std::async(std::launch::async, [&] {
    return manager_->startOneClickSignIn("https://portal.example", 30, false, true,
                                         [announced](const platform::Url& url) { announced->set_value(url); });
  });
  ASSERT_EQ(connect.wait_for(20s), std::future_status::ready);
  const platform::Url url = connect.get();
  std::map<std::string, std::string> query;
  for (const auto& item : url.queryItems()) query[item.name] = item.value.value_or("");
  const auto port = static_cast<uint16_t>(*platform::Url::parse(query["redirect_uri"])->port());
  // The request blocks as well, so the browser also needs a thread of its own. It uses port and
  // query by reference, and so is joined before they go out of scope.
  std::thread browser([&] { test::askServer(port, test::getRequest("/?code=c&state=" + query["state"])); });
  // The sign-in waits for the shared store's refresh on the main queue.
  ASSERT_TRUE(serveMainQueueUntil([&] { return signIn.wait_for(0s) == std::future_status::ready; }));
  browser.join();
  EXPECT_EQ(signIn.get(), "shared-token");
  EXPECT_TRUE(TarnCreditsAccountStore::shared().isSignedIn().value());
  EXPECT_EQ(TarnCreditsAccountStore::shared().profile().value()->email, "user@example.com");
  ::unsetenv("VEYRA_API_URL");
  ::unsetenv("VEYRA_ACCOUNT_DIR");
}

}  // namespace
}  // namespace tarn
