/*
 * Checks the account store's rules against a scripted client, with a manual clock, a recorded wait
 * and a recorded page opener in place of the real ones. A test sets the client's callbacks, starts
 * a store operation and then reads the store's published values and the client's call log.
 * Operations that can finish by themselves go through run(), which drives the main queue to
 * completion. Where the order of events matters, a gate holds a client call on its own thread
 * while the test serves the main queue, acts, and then opens the gate. The fixture replaces the
 * process-wide defaults and distribution channel, and puts them back after the client's calls have
 * ended.
 */
#include "TarnKit/Cloud/TarnCreditsAccountStore.h"

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnFeedbackService.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/Cloud/FakeCreditsAccountClient.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Health = TarnCreditsHealthStatus;
using strevio::test::serveMainQueueUntil;
using test::FakeCreditsAccountClient;
using test::Gate;

// Records the wait and moves the manual clock by the same amount, then completes without a timer.
// A polling loop that compares the clock with its deadline therefore runs through its whole window
// at once. Both pointers must stay valid until the awaitable has run.
asio::awaitable<void> virtualSleep(platform::ManualClock* clock, std::vector<double>* slept, double seconds) {
  slept->push_back(seconds);
  clock->advance(seconds);
  co_return;
}

// Balance and available amount are set to the same value, so nothing is held. Amounts are in
// micros: 5'000'000 is 5000 credits at 1000 micros a credit.
TarnCreditAccountProfile accountWith(int64_t availableMicros, std::string portal = "https://portal.example") {
  TarnCreditAccountProfile profile;
  profile.email = "user@example.com";
  profile.balanceMicros = availableMicros;
  profile.availableMicros = availableMicros;
  profile.portalUrl = std::move(portal);
  return profile;
}

// Fills in only the ids, in the given order. idsOf() reads them back, so tests can compare lists
// of providers by id.
TarnGatewayAIModelsResponse providersNamed(std::vector<std::string> ids) {
  TarnGatewayAIModelsResponse response;
  for (auto& id : ids) {
    TarnGatewayAIProvider provider;
    provider.id = id;
    response.providers.push_back(provider);
  }
  return response;
}

std::vector<std::string> idsOf(const std::vector<TarnGatewayAIProvider>& providers) {
  std::vector<std::string> ids;
  for (const auto& provider : providers) ids.push_back(provider.id);
  return ids;
}

// The page argument becomes the complete verification address, while the plain address stays fixed
// unless a test changes it afterwards. Both times are in seconds.
TarnDeviceSignInStart deviceStart(int64_t expiresIn, int64_t interval,
                                  std::string page = "https://portal.example/cihaz?c=ABCD") {
  TarnDeviceSignInStart start;
  start.deviceCode = "device-1";
  start.userCode = "ABCD";
  start.verificationURI = "https://portal.example/cihaz";
  start.verificationURIComplete = std::move(page);
  start.expiresIn = expiresIn;
  start.interval = interval;
  return start;
}

// Owns everything the store's callbacks refer to, and makes sure that no client call is still
// running when these members go away.
class TarnCreditsAccountStoreTests : public testing::Test {
 protected:
  // The defaults are replaced before the language is set, so that the store's texts come out in
  // English. The directWeb channel is one that permits external portal links; a test about the
  // other channel overrides it again.
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    defaults_->set(TarnLanguage::defaultsKey, std::string("en"));
    TarnDistributionChannel::setRuntimeOverride(TarnDistributionChannel::directWeb);
    TarnCreditsAccountStore::Environment environment;
    // The store keeps a pointer to the fixture's clock, so clock_.advance() changes the time it
    // sees.
    environment.clock = &clock_;
    environment.sleep = [this](double seconds) { return virtualSleep(&clock_, &slept_, seconds); };
    environment.opener = TarnBrowserOpener([this](const std::string& address) {
      opened_.push_back(address);
      return true;
    });
    store_ = TarnCreditsAccountStore::create(client_, std::move(environment));
  }
  void TearDown() override {
    // No call of the client may outlive the test: stop the sign-in, let held calls return, wait for them.
    if (store_) store_->cancelPendingSignIn();
    // A call held at the gate blocks its thread and would never finish by itself, so the gate is
    // opened before the wait below.
    gate_.open();
    EXPECT_TRUE(settles([this] { return client_->inFlight() == 0; }));
    // A client call that has returned may still have a continuation queued. Serving the queue lets
    // it run, and the check after it shows that no new call was started.
    strevio::test::serveMainQueueFor(20ms);
    EXPECT_EQ(client_->inFlight(), 0);
    TarnDistributionChannel::setRuntimeOverride(std::nullopt);
    platform::UserDefaults::replaceStandard(nullptr);
  }

  // Drives the main queue until the operation ends and hands back its value. The result sits in an
  // optional, so T needs no default constructor, and it may live on this stack because the call
  // does not return earlier.
  template <typename T>
  T run(asio::awaitable<T> operation) {
    std::optional<T> result;
    platform::MainQueue::runUntilComplete(capture(std::move(operation), &result));
    return *result;
  }
  // A separate overload, because there is no std::optional<void> to hold a result.
  void run(asio::awaitable<void> operation) { platform::MainQueue::runUntilComplete(std::move(operation)); }

  // Turns an operation with a value into one without, which is the form the void overload of run()
  // also uses. It is static and gets the result's address as a parameter, so its frame does not
  // refer to the fixture.
  template <typename T>
  static asio::awaitable<void> capture(asio::awaitable<T> operation, std::optional<T>* result) {
    *result = co_await std::move(operation);
  }

  // Signs in through an ordinary refresh, which adds one fetchProfile to the client's count; tests
  // that count calls include it. The profile is captured by value because the callback stays
  // installed and answers later refreshes too.
  void signedInWith(TarnCreditAccountProfile profile) {
    client_->setToken("token");
    client_->profile = [profile] { return profile; };
    run(store_->refresh());
    ASSERT_TRUE(store_->isSignedIn().value());
  }

  // The 20 seconds are real time and bound a test that hangs. A condition that becomes true ends
  // the wait earlier.
  bool settles(const std::function<bool()>& condition) { return serveMainQueueUntil(condition, 20s); }
  bool signInEnded() {
    return settles([this] { return !store_->isSigningIn().value(); });
  }

  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  platform::ManualClock clock_{platform::Date(1'000'000)};
  std::vector<double> slept_;
  std::vector<std::string> opened_;
  std::shared_ptr<FakeCreditsAccountClient> client_ = std::make_shared<FakeCreditsAccountClient>();
  // A member and not a local, so that TearDown can open it and a held call can still reach it
  // after the test body has returned. The tests capture it through a local reference, which binds
  // to this object itself.
  Gate gate_;
  // Declared last and so destroyed first, before the clock and the lists that its callbacks use.
  std::shared_ptr<TarnCreditsAccountStore> store_;
};

// MARK: - State and refresh

TEST_F(TarnCreditsAccountStoreTests, AFreshStoreIsEmptyAndDisconnected) {
  EXPECT_FALSE(store_->isSignedIn().value());
  EXPECT_FALSE(store_->profile().value());
  EXPECT_TRUE(store_->activeAIProviders().value().empty());
  EXPECT_FALSE(store_->isRefreshing().value());
  EXPECT_FALSE(store_->isSigningIn().value());
  EXPECT_FALSE(store_->isSavingBudget().value());
  EXPECT_FALSE(store_->pendingConnectURL().value());
  EXPECT_FALSE(store_->pendingDeviceSignIn().value());
  EXPECT_FALSE(store_->lastSyncedAt().value());
  EXPECT_FALSE(store_->lastError().value());
  EXPECT_FALSE(store_->showAppleCreditTopUpSheet().value());
  EXPECT_EQ(store_->healthStatus(), Health::disconnected);
  // Being disconnected counts as neither a warning nor an alert.
  EXPECT_FALSE(store_->hasWarningOrAlert());
  EXPECT_TRUE(store_->budgetWarnings().empty());
  EXPECT_FALSE(store_->currentAppBudget());
  EXPECT_TRUE(store_->allowsExternalPortalLinks());
  EXPECT_TRUE(client_->calls().empty());  // creating the store loads nothing
}

TEST_F(TarnCreditsAccountStoreTests, ARefreshLoadsTheProfileAndProviders) {
  // The subscriber receives the value held when it subscribes and then the change, which gives
  // {false, true} for one sign-in. The subscription is kept in a variable so that it stays active
  // during the refresh.
  std::vector<bool> signedInSeen;
  auto subscription = TarnCreditsAccountStore::subscribe(
      store_->isSignedIn(),
      std::function<void(const bool&)>([&](const bool& value) { signedInSeen.push_back(value); }));
  client_->setToken("token");
  client_->profile = [] { return accountWith(5'000'000); };
  client_->providers = [] { return providersNamed({"openai", "claude"}); };
  run(store_->refresh());
  EXPECT_TRUE(store_->isSignedIn().value());
  EXPECT_EQ(store_->profile().value()->availableMicros, 5'000'000);
  EXPECT_EQ(idsOf(store_->activeAIProviders().value()), (std::vector<std::string>{"openai", "claude"}));
  // The time of the last sync comes from the injected clock, so it can be compared exactly.
  EXPECT_EQ(store_->lastSyncedAt().value(), clock_.now());
  EXPECT_FALSE(store_->lastError().value());
  EXPECT_FALSE(store_->isRefreshing().value());
  EXPECT_EQ(store_->healthStatus(), Health::healthy);
  EXPECT_EQ(signedInSeen, (std::vector<bool>{false, true}));

  // A failing provider list keeps the previous one and shows nothing.
  client_->profile = [] { return accountWith(7); };
  // The return type has to be written out: a lambda that only throws would be deduced as void and
  // would not fit the callback.
  client_->providers = []() -> TarnGatewayAIModelsResponse { throw TarnCreditsError::serverError(500, "x"); };
  run(store_->refresh());
  EXPECT_TRUE(store_->isSignedIn().value());
  EXPECT_EQ(store_->profile().value()->availableMicros, 7);
  EXPECT_EQ(idsOf(store_->activeAIProviders().value()), (std::vector<std::string>{"openai", "claude"}));
  EXPECT_FALSE(store_->lastError().value());
}

TEST_F(TarnCreditsAccountStoreTests, ARefreshWithoutATokenClearsTheAccount) {
  signedInWith(accountWith(5));
  client_->providers = [] { return providersNamed({"p"}); };
  // The provider list was set after the first sign-in, so a second refresh is needed to have
  // something that the last one can clear.
  run(store_->refresh());
  // A blank token leaves an error behind, which gives the refresh without a token an error to
  // remove.
  EXPECT_EQ(run(store_->saveManualToken("  ")), false);
  ASSERT_TRUE(store_->lastError().value());
  client_->setToken(std::nullopt);
  // Moving the clock shows that a refresh without a token still counts as a sync and stamps the
  // new time.
  clock_.advance(50);
  run(store_->refresh());
  EXPECT_FALSE(store_->isSignedIn().value());
  EXPECT_FALSE(store_->profile().value());
  EXPECT_TRUE(store_->activeAIProviders().value().empty());
  EXPECT_EQ(store_->lastSyncedAt().value(), clock_.now());
  EXPECT_FALSE(store_->lastError().value());
  // One fetch comes from signedInWith() and one from the second refresh. The last refresh finds no
  // token and asks the gateway for nothing.
  EXPECT_EQ(client_->count("fetchProfile"), 2);
}

TEST_F(TarnCreditsAccountStoreTests, FailedRefreshes) {
  signedInWith(accountWith(5));
  client_->providers = [] { return providersNamed({"p"}); };
  run(store_->refresh());
  // The time is kept and the clock moved on, so that a failed refresh that stamped a new sync time
  // would be noticed.
  const auto synced = store_->lastSyncedAt().value();
  clock_.advance(10);

  // A server error says nothing about the token, so the account stays signed in with its old
  // profile, and only the error text changes.
  client_->profile = []() -> TarnCreditAccountProfile { throw TarnCreditsError::serverError(502, "bad gateway"); };
  run(store_->refresh());
  EXPECT_TRUE(store_->isSignedIn().value());
  EXPECT_TRUE(store_->profile().value());
  EXPECT_EQ(store_->lastError().value(), "HTTP 502: bad gateway");
  EXPECT_EQ(store_->lastSyncedAt().value(), synced);

  // An exception that is not a TarnCreditsError is shown with its own what() text.
  client_->profile = []() -> TarnCreditAccountProfile { throw std::runtime_error("The network is down."); };
  run(store_->refresh());
  EXPECT_EQ(store_->lastError().value(), "The network is down.");

  // Unauthorized is the failure that signs the account out and drops the profile. Unlike a refresh
  // without a token, it keeps the provider list and the old sync time.
  client_->profile = []() -> TarnCreditAccountProfile { throw TarnCreditsError::unauthorized(); };
  run(store_->refresh());
  EXPECT_FALSE(store_->isSignedIn().value());
  EXPECT_FALSE(store_->profile().value());
  EXPECT_EQ(idsOf(store_->activeAIProviders().value()), std::vector<std::string>{"p"});
  EXPECT_EQ(store_->lastSyncedAt().value(), synced);
  EXPECT_EQ(store_->lastError().value(), TarnCreditsError::unauthorized().errorDescription());
  EXPECT_FALSE(store_->isRefreshing().value());
  // The store leaves the token file alone.
  EXPECT_EQ(client_->savedToken(), "token");
}

TEST_F(TarnCreditsAccountStoreTests, OverlappingRefreshesMakeOneGatewayCall) {
  client_->setToken("token");
  Gate& gate = gate_;
  client_->profile = [&gate] {
    gate.pass();
    return accountWith(11);
  };
  // Spawned and not run, because this refresh cannot end while the gate is closed. Once the gate
  // has one waiter, the profile request is known to be in progress.
  platform::MainTask first = platform::MainTask::spawn(store_->refresh());
  ASSERT_TRUE(settles([&] { return gate.waiting() == 1; }));
  EXPECT_TRUE(store_->isRefreshing().value());
  // Both calls must return at once while the first refresh is held. If they waited for it, run()
  // would never come back, since the gate is opened further down.
  run(store_->refresh());
  run(store_->refreshIfStale(0));
  EXPECT_EQ(client_->count("fetchProfile"), 1);
  // One read of the token shows that the overlapping calls stop before they even look for it.
  EXPECT_EQ(client_->count("savedToken"), 1);
  gate.open();
  ASSERT_TRUE(settles([&] { return first.isFinished(); }));
  EXPECT_EQ(store_->profile().value()->availableMicros, 11);
  EXPECT_FALSE(store_->isRefreshing().value());
}

TEST_F(TarnCreditsAccountStoreTests, ARefreshThatEndsAfterSignOutDoesNotSignBackIn) {
  client_->setToken("token");
  Gate& gate = gate_;
  client_->profile = [&gate] {
    gate.pass();
    return accountWith(11);
  };
  platform::MainTask refreshing = platform::MainTask::spawn(store_->refresh());
  ASSERT_TRUE(settles([&] { return gate.waiting() == 1; }));
  // Signing out clears the account while the profile request is still held. The answer with 11
  // micros arrives afterwards and has to be dropped, or it would bring the account back.
  run(store_->signOut());
  gate.open();
  ASSERT_TRUE(settles([&] { return refreshing.isFinished(); }));
  EXPECT_FALSE(store_->isSignedIn().value());
  EXPECT_FALSE(store_->profile().value());
  EXPECT_FALSE(store_->isRefreshing().value());
}

TEST_F(TarnCreditsAccountStoreTests, RefreshingWhenStale) {
  signedInWith(accountWith(5));
  // The data is now 100 seconds old with a limit of 300, so its age alone gives no reason to
  // refresh.
  clock_.advance(100);
  run(store_->refreshIfStale(300));
  EXPECT_EQ(client_->count("fetchProfile"), 1);  // fresh, token saved and signed in: nothing
  // A missing token forces a refresh although the data is fresh. It clears the account without a
  // profile request, so the fetch count stays at 1.
  client_->setToken(std::nullopt);
  run(store_->refreshIfStale(300));
  EXPECT_FALSE(store_->isSignedIn().value());  // the token went away meanwhile

  // The reverse case: the data is again only 100 seconds old, but a token exists while the store
  // is signed out, so it refreshes and the count becomes 2.
  client_->setToken("token");
  clock_.advance(100);
  run(store_->refreshIfStale(300));
  EXPECT_TRUE(store_->isSignedIn().value());
  EXPECT_EQ(client_->count("fetchProfile"), 2);
  // An age of exactly 300 seconds already counts as stale.
  clock_.advance(300);
  run(store_->refreshIfStale(300));
  EXPECT_EQ(client_->count("fetchProfile"), 3);
  // A NaN limit leads to a refresh even though the data was loaded at this very moment.
  run(store_->refreshIfStale(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(client_->count("fetchProfile"), 4);
}

// MARK: - Derived values

TEST_F(TarnCreditsAccountStoreTests, HealthRulesInOrder) {
  // Resolved in the same way as the store's own application name, so that a budget carrying it is
  // matched to this application.
  const std::string app = TarnFeedbackService::resolvedCurrentAppName(platform::Bundle::main(), "Veyra");
  auto budget = [&](std::optional<double> dailyLimit, double spentToday) {
    TarnAppBudgetStatus status;
    status.app = app;
    status.dailyLimitCredits = dailyLimit;
    status.spentTodayCredits = spentToday;
    return status;
  };
  // The severity is compared without regard to case: "CRITICAL" makes the health critical, while
  // "info" still gives a warning.
  auto warning = [](std::string severity) {
    TarnBudgetWarning w;
    w.kind = "k";
    w.severity = std::move(severity);
    w.message = "m";
    return w;
  };
  // The edit changes one healthy profile in one respect, so the expected health can be traced to a
  // single rule.
  struct Row {
    const char* label;
    std::function<void(TarnCreditAccountProfile&)> edit;
    Health expected;
  };
  // Critical causes come before warnings. For limits the ratio is spent divided by limit, and 0.8
  // is already a warning: 8 of 10 warns, 7.99 of 10 does not. A limit of 0 gives no ratio, so
  // spending 100 against it stays healthy.
  const Row rows[] = {
      {"nothing available", [](auto& p) { p.availableMicros = 0; }, Health::critical},
      {"exceeded",
       [&](auto& p) {
         p.currentAppBudget = budget(std::nullopt, 0);
         p.currentAppBudget->exceeded = true;
       },
       Health::critical},
      {"critical warning in capitals", [&](auto& p) { p.budgetWarnings = {{warning("CRITICAL")}}; }, Health::critical},
      {"exactly 0.8 of the daily limit", [&](auto& p) { p.currentAppBudget = budget(10, 8); }, Health::warning},
      {"just under", [&](auto& p) { p.currentAppBudget = budget(10, 7.99); }, Health::healthy},
      {"a daily limit of 0", [&](auto& p) { p.currentAppBudget = budget(0, 100); }, Health::healthy},
      {"the reported ratio wins",
       [&](auto& p) {
         // Computed from the amounts the ratio would be 9 / 10 = 0.9 and would warn. The reported
         // 0.1 takes its place, so the result is healthy.
         p.currentAppBudget = budget(10, 9);
         p.currentAppBudget->dailyRatio = 0.1;
       },
       Health::healthy},
      {"a NaN ratio never counts",
       [&](auto& p) {
         // A NaN ratio is not replaced by the computed 0.9 either; it simply fails the comparison
         // with the threshold.
         p.currentAppBudget = budget(10, 9);
         p.currentAppBudget->dailyRatio = std::nan("");
       },
       Health::healthy},
      {"monthly ratio",
       [&](auto& p) {
         p.currentAppBudget = budget(std::nullopt, 0);
         p.currentAppBudget->monthlyRatio = 0.9;
       },
       Health::warning},
      {"monthly spent",
       [&](auto& p) {
         // Without a reported monthly ratio it is computed from the amounts: 80 / 100 = 0.8
         // reaches the threshold.
         p.currentAppBudget = budget(std::nullopt, 0);
         p.currentAppBudget->monthlyLimitCredits = 100;
         p.currentAppBudget->spentMonthCredits = 80;
       },
       Health::warning},
      {"near limit",
       [&](auto& p) {
         p.currentAppBudget = budget(std::nullopt, 0);
         p.currentAppBudget->nearLimit = true;
       },
       Health::warning},
      {"low balance with a budget",
       [&](auto& p) {
         p.currentAppBudget = budget(std::nullopt, 0);
         p.lowBalance = true;
       },
       Health::warning},
      {"low balance alone", [](auto& p) { p.lowBalance = true; }, Health::warning},
      {"an ordinary warning", [&](auto& p) { p.budgetWarnings = {{warning("info")}}; }, Health::warning},
      {"the budget found by name",
       [&](auto& p) {
         // This budget appears only in the list and in capitals, so the rule works only if the
         // store finds it by name without regard to case.
         TarnAppBudgetStatus other = budget(std::nullopt, 0);
         other.app = platform::UnicodeText::uppercased(app);
         other.exceeded = true;
         p.appBudgets = {{other}};
       },
       Health::critical},
      {"all well", [](auto&) {}, Health::healthy},
  };
  for (const auto& row : rows) {
    TarnCreditAccountProfile profile = accountWith(5'000'000);
    row.edit(profile);
    // This live balance supplies a signed-in state before the refresh replaces the profile with
    // the row's own.
    store_->applyLiveBillingBalance(1, std::nullopt);  // signed in
    client_->setToken("token");
    client_->profile = [profile] { return profile; };
    run(store_->refresh());
    EXPECT_EQ(store_->healthStatus(), row.expected) << row.label;
    EXPECT_EQ(store_->hasWarningOrAlert(), row.expected == Health::warning || row.expected == Health::critical)
        << row.label;
  }
  // Signed out with a profile is still disconnected.
  client_->profile = []() -> TarnCreditAccountProfile { throw TarnCreditsError::serverError(500, ""); };
  // After signing out, the health is disconnected whatever the last row left behind, because the
  // signed-in state is tested before the profile's rules.
  run(store_->signOut());
  EXPECT_EQ(store_->healthStatus(), Health::disconnected);
}

TEST_F(TarnCreditsAccountStoreTests, TheCurrentBudgetAndApplicationName) {
  const std::string app = TarnFeedbackService::resolvedCurrentAppName(platform::Bundle::main(), "Veyra");
  EXPECT_EQ(store_->currentAppName(), app);
  TarnCreditAccountProfile profile = accountWith(5'000'000);
  TarnAppBudgetStatus first;
  first.app = "Other";
  TarnAppBudgetStatus mine;
  // The name differs from the application's in case, and another budget stands before it, so
  // neither position nor exact spelling can produce the match.
  mine.app = platform::UnicodeText::uppercased(app);
  mine.dailyLimitCredits = 3;
  profile.appBudgets = {{first, mine}};
  signedInWith(profile);
  ASSERT_TRUE(store_->currentAppBudget());
  EXPECT_EQ(store_->currentAppBudget()->dailyLimitCredits, 3);
  // A budget found through the list does not rename the application: the local spelling stays, not
  // the capitals of the list.
  EXPECT_EQ(store_->currentAppName(), app);

  TarnAppBudgetStatus current;
  current.app = " Named By Gateway ";
  // A current budget named by the gateway takes precedence over the list, and its name is used
  // exactly as sent, with the blanks around it.
  profile.currentAppBudget = current;
  signedInWith(profile);
  EXPECT_EQ(store_->currentAppName(), " Named By Gateway ");
  EXPECT_EQ(store_->currentAppBudget()->app, " Named By Gateway ");
}

// MARK: - Budgets and the manual token

TEST_F(TarnCreditsAccountStoreTests, BudgetChanges) {
  signedInWith(accountWith(5'000'000));
  const std::string app = store_->currentAppName();
  // A blank name stands for the current application, as a missing one does in the second delete.
  // Other names are trimmed, so "  Notes \t" is sent as "Notes".
  EXPECT_TRUE(run(store_->saveAppBudget(std::string(" \n"), 10.0, std::nullopt, std::nullopt)));
  EXPECT_TRUE(run(store_->deleteAppBudget(std::string("  Notes \t"))));
  EXPECT_TRUE(run(store_->deleteAppBudget(std::nullopt)));
  const auto calls = client_->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "saveAppBudget " + app), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "deleteAppBudget Notes"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "deleteAppBudget " + app), calls.end());
  // One fetch from signedInWith() and one after each of the three successful changes: 1 + 3 = 4.
  EXPECT_EQ(client_->count("fetchProfile"), 4);  // each success refreshes

  client_->budget = [](const std::string&, const std::string&) { throw TarnCreditsError::serverError(400, "no"); };
  EXPECT_FALSE(run(store_->saveAppBudget(std::string("A"), 1.0, 1.0, 1.0)));
  EXPECT_EQ(store_->lastError().value(), "HTTP 400: no");
  EXPECT_FALSE(store_->isSavingBudget().value());

  // A second change while one runs returns false and sends nothing.
  Gate& gate = gate_;
  client_->budget = [&gate](const std::string&, const std::string&) { gate.pass(); };
  // The store is passed as a parameter and so lives in the coroutine frame. The lambda is a
  // temporary that is gone after this statement, while the coroutine goes on, so a capture would
  // dangle.
  platform::MainTask saving =
      platform::MainTask::spawn([](std::shared_ptr<TarnCreditsAccountStore> store) -> asio::awaitable<void> {
        (void)co_await store->saveAppBudget(std::string("A"), 1.0, std::nullopt, std::nullopt);
      }(store_));
  ASSERT_TRUE(settles([&] { return gate.waiting() == 1; }));
  EXPECT_TRUE(store_->isSavingBudget().value());
  EXPECT_FALSE(run(store_->deleteAppBudget(std::string("B"))));
  // The two deletes at the start of the test are still the only ones sent.
  EXPECT_EQ(client_->count("deleteAppBudget"), 2);
  gate.open();
  ASSERT_TRUE(settles([&] { return saving.isFinished(); }));
  EXPECT_FALSE(store_->isSavingBudget().value());
  // The "HTTP 400: no" from the failed save is gone once a later save has gone through.
  EXPECT_FALSE(store_->lastError().value());
}

TEST_F(TarnCreditsAccountStoreTests, TheManualToken) {
  Gate& gate = gate_;
  // The sign-in is held while it asks for its code, so it is certainly running when the manual
  // tokens are tried.
  client_->deviceStart = [&gate] {
    gate.pass();
    return deviceStart(600, 5);
  };
  store_->startDeviceSignIn();
  ASSERT_TRUE(settles([&] { return gate.waiting() == 1; }));
  // Blanks only: the text, false, and the running sign-in goes on.
  EXPECT_FALSE(run(store_->saveManualToken(" \n\t")));
  EXPECT_EQ(store_->lastError().value(), "Please paste a valid Veyra token.");
  EXPECT_TRUE(store_->isSigningIn().value());

  client_->profile = [] { return accountWith(9); };
  // An accepted token is trimmed, saved and used for a refresh, and it also ends the running
  // device sign-in.
  EXPECT_TRUE(run(store_->saveManualToken("  pasted-token \n")));
  EXPECT_FALSE(store_->isSigningIn().value());
  EXPECT_EQ(client_->savedToken(), "pasted-token");
  EXPECT_TRUE(store_->isSignedIn().value());
  // The held request now returns a valid code to a sign-in that was already ended. Serving the
  // queue gives it the chance to go on, and the poll count of 0 shows that it does not.
  gate.open();
  strevio::test::serveMainQueueFor(50ms);
  EXPECT_EQ(client_->count("pollDeviceSignIn"), 0);
}

// MARK: - Device sign-in in virtual time

TEST_F(TarnCreditsAccountStoreTests, DevicePollingEveryThreeSecondsUntilTheShortestWindowEnds) {
  // Both values lie below the store's minimums. The interval of 1 second is raised to 3 and the
  // window of 10 seconds to 60, which gives 60 / 3 = 20 waits with a poll after each.
  client_->deviceStart = [] { return deviceStart(10, 1); };
  store_->startDeviceSignIn();
  // The flag is set by the start call itself, before the main queue has been served.
  EXPECT_TRUE(store_->isSigningIn().value());
  ASSERT_TRUE(signInEnded());
  EXPECT_EQ(slept_, std::vector<double>(20, 3.0));
  EXPECT_EQ(client_->count("pollDeviceSignIn"), 20);
  EXPECT_EQ(store_->lastError().value(), "Device approval code expired.");
  EXPECT_FALSE(store_->pendingDeviceSignIn().value());
  EXPECT_EQ(opened_, std::vector<std::string>{"https://portal.example/cihaz?c=ABCD"});
  EXPECT_EQ(client_->lastClientName(), store_->currentAppName());
}

TEST_F(TarnCreditsAccountStoreTests, SlowDownRaisesTheIntervalUpTo20) {
  // Each slowDown adds 3 seconds up to a limit of 20: from 3 the waits are 6, 9, 12, 15 and 18,
  // then 20 and not 21. A gateway interval of 30 is used as given for the first wait, and the
  // first slowDown brings it down to 20.
  const struct {
    int64_t interval;
    int slowDowns;
    std::vector<double> sleeps;
  } rows[] = {
      {3, 7, {3, 6, 9, 12, 15, 18, 20, 20}},
      {30, 1, {30, 20}},
      {18, 1, {18, 20}},
  };
  for (const auto& row : rows) {
    slept_.clear();
    int polls = 0;
    client_->deviceStart = [&] { return deviceStart(600, row.interval); };
    // Answers slowDown for the first slowDowns polls and then approves, so the number of waits is
    // slowDowns + 1. The callback refers to the counter of this loop pass, which is why the pass
    // waits for the sign-in to end.
    client_->poll = [&, slowDowns = row.slowDowns] {
      return polls++ < slowDowns ? TarnDevicePollResult::slowDown() : TarnDevicePollResult::approved("device-token");
    };
    client_->profile = [] { return accountWith(9); };
    store_->startDeviceSignIn();
    ASSERT_TRUE(signInEnded());
    EXPECT_EQ(slept_, row.sleeps) << row.interval;
    EXPECT_TRUE(store_->isSignedIn().value());
    EXPECT_FALSE(store_->lastError().value());
    EXPECT_FALSE(store_->pendingDeviceSignIn().value());
    EXPECT_EQ(client_->savedToken(), "device-token");
  }
}

TEST_F(TarnCreditsAccountStoreTests, DeviceSignInEndings) {
  const struct {
    TarnDevicePollResult answer;
    std::optional<std::string> error;
    bool signedIn;
  } rows[] = {
      {TarnDevicePollResult::denied(), "Device connection was denied.", false},
      {TarnDevicePollResult::expired(), "Device approval code expired.", false},
      {TarnDevicePollResult::approved("t"), std::nullopt, true},
  };
  for (const auto& row : rows) {
    // Removes the account and the error of the row before, so that each ending is seen from the
    // same signed-out state.
    run(store_->signOut());
    client_->deviceStart = [] { return deviceStart(600, 5); };
    client_->poll = [&] { return row.answer; };
    store_->startDeviceSignIn();
    ASSERT_TRUE(signInEnded());
    EXPECT_EQ(store_->lastError().value(), row.error);
    EXPECT_EQ(store_->isSignedIn().value(), row.signedIn);
    // The wait comes before the poll, so even an immediate answer is preceded by the full interval
    // of 5 seconds.
    EXPECT_EQ(slept_.back(), 5);
  }
  // Failures of the client show their own descriptions.
  client_->poll = []() -> TarnDevicePollResult { throw TarnCreditsError::serverError(500, "poll"); };
  store_->startDeviceSignIn();
  ASSERT_TRUE(signInEnded());
  EXPECT_EQ(store_->lastError().value(), "HTTP 500: poll");
  // The same holds when the request for the code fails, before there is anything to poll.
  client_->deviceStart = []() -> TarnDeviceSignInStart { throw TarnCreditsError::invalidGatewayURL(); };
  store_->startDeviceSignIn();
  ASSERT_TRUE(signInEnded());
  EXPECT_EQ(store_->lastError().value(), "Invalid Veyra API gateway URL.");
}

TEST_F(TarnCreditsAccountStoreTests, AHugeIntervalIsHeldToTheTimeLeft) {
  // The wait is cut to the 100 seconds left in the window. One poll is still made at its end, and
  // then the code counts as expired.
  client_->deviceStart = [] { return deviceStart(100, std::numeric_limits<int64_t>::max()); };
  store_->startDeviceSignIn();
  ASSERT_TRUE(signInEnded());
  EXPECT_EQ(slept_, std::vector<double>{100});
  EXPECT_EQ(client_->count("pollDeviceSignIn"), 1);
  EXPECT_EQ(store_->lastError().value(), "Device approval code expired.");

  // Also with the real timer: the wait is bounded before it becomes a duration, and cancelling ends it.
  auto realTimers = TarnCreditsAccountStore::create(client_);
  client_->deviceStart = [] {
    return deviceStart(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max());
  };
  realTimers->startDeviceSignIn();
  // Once the code is published, the start request has succeeded and the sign-in has moved on
  // towards its first wait.
  ASSERT_TRUE(settles([&] { return realTimers->pendingDeviceSignIn().value().has_value(); }));
  realTimers->cancelPendingSignIn();
  strevio::test::serveMainQueueFor(50ms);
  EXPECT_FALSE(realTimers->isSigningIn().value());
  // The one poll belongs to the first half of the test; the cancelled sign-in adds none.
  EXPECT_EQ(client_->count("pollDeviceSignIn"), 1);
}

TEST_F(TarnCreditsAccountStoreTests, OnlySecureVerificationPagesAreOpened) {
  // A complete address that is a URL decides alone: when it is refused, the plain one is not tried
  // in its place. The plain address is used when the complete one is empty or not a URL. Plain
  // http is accepted for the loopback host 127.0.0.1.
  const struct {
    std::string complete;
    std::string plain;
    std::vector<std::string> opened;
  } rows[] = {
      {"http://evil.example/cihaz", "https://portal.example/cihaz", {}},
      {"javascript:alert(1)", "https://portal.example/cihaz", {}},
      {"not a url", "https://portal.example/cihaz", {"https://portal.example/cihaz"}},
      {"", "http://127.0.0.1:9/cihaz", {"http://127.0.0.1:9/cihaz"}},
      {"", "", {}},
  };
  for (const auto& row : rows) {
    opened_.clear();
    client_->deviceStart = [&] {
      TarnDeviceSignInStart start = deviceStart(600, 5, row.complete);
      start.verificationURI = row.plain;
      return start;
    };
    client_->poll = [] { return TarnDevicePollResult::denied(); };
    store_->startDeviceSignIn();
    ASSERT_TRUE(signInEnded());
    EXPECT_EQ(opened_, row.opened) << row.complete;
    // A refused page does not stop the sign-in: the first row opens nothing and its poll is still
    // made.
    EXPECT_EQ(client_->count("pollDeviceSignIn") > 0, true);
  }
}

TEST_F(TarnCreditsAccountStoreTests, CancellingADeviceSignInShowsNothing) {
  Gate& gate = gate_;
  client_->deviceStart = [] { return deviceStart(600, 5); };
  // The held poll will answer expired, which would normally show an error text. That makes it
  // visible if a cancelled sign-in still handled the answer.
  client_->poll = [&gate] {
    gate.pass();
    return TarnDevicePollResult::expired();
  };
  store_->startDeviceSignIn();
  ASSERT_TRUE(settles([&] { return gate.waiting() == 1; }));
  EXPECT_TRUE(store_->pendingDeviceSignIn().value());
  store_->cancelPendingSignIn();
  // Cancelling resets the published state at once, while the client's call is still blocked.
  EXPECT_FALSE(store_->isSigningIn().value());
  EXPECT_FALSE(store_->pendingDeviceSignIn().value());
  gate.open();
  strevio::test::serveMainQueueFor(100ms);
  EXPECT_FALSE(store_->lastError().value());
  EXPECT_EQ(client_->count("pollDeviceSignIn"), 1);
}

// MARK: - Browser sign-in

TEST_F(TarnCreditsAccountStoreTests, ABrowserSignInPublishesItsAddressThenRefreshes) {
  Gate& gate = gate_;
  // Announces the address and then blocks like a sign-in that waits for the user, so the test can
  // look at the state between the address and the token.
  client_->browser = [&gate](const std::string&, const FakeCreditsAccountClient::Announce& announce,
                             const FakeCreditsAccountClient::Signal&) {
    announce(*platform::Url::parse("https://portal.example/baglan?state=x"));
    gate.pass();
    return std::string("browser-token");
  };
  client_->profile = [] { return accountWith(9); };
  store_->startOneClickSignIn();
  EXPECT_TRUE(store_->isSigningIn().value());
  ASSERT_TRUE(settles([&] { return store_->pendingConnectURL().value().has_value(); }));
  EXPECT_EQ(store_->pendingConnectURL().value()->absoluteString(), "https://portal.example/baglan?state=x");
  gate.open();
  ASSERT_TRUE(signInEnded());
  EXPECT_TRUE(store_->isSignedIn().value());
  EXPECT_FALSE(store_->pendingConnectURL().value());
  const auto arguments = client_->lastBrowserArguments();
  // No profile was loaded when this sign-in began, so the default portal was used.
  EXPECT_EQ(arguments.portal, TarnCreditsAccountManager::defaultPortalURL());
  EXPECT_EQ(arguments.timeout, 180);
  EXPECT_TRUE(arguments.openBrowser);
  // The store does its own refresh after the token arrives, as the signed-in state above shows,
  // and does not ask the client for one.
  EXPECT_FALSE(arguments.syncSharedStore);

  // With a profile, its portal.
  store_->startOneClickSignIn();
  // The gate is already open, so the second sign-in passes straight through.
  ASSERT_TRUE(signInEnded());
  EXPECT_EQ(client_->lastBrowserArguments().portal, "https://portal.example");
}

TEST_F(TarnCreditsAccountStoreTests, BrowserSignInFailures) {
  // A cancelled sign-in is the user's own doing and shows no error; the other failures show their
  // description.
  const struct {
    TarnCreditsError error;
    std::optional<std::string> shown;
  } rows[] = {
      {TarnCreditsError::signInTimedOut(), TarnCreditsError::signInTimedOut().errorDescription()},
      {TarnCreditsError::signInFailed("access_denied"), "access_denied"},
      {TarnCreditsError::signInCancelled(), std::nullopt},
  };
  for (const auto& row : rows) {
    client_->browser = [&](const std::string&, const auto&, const auto&) -> std::string { throw row.error; };
    store_->startOneClickSignIn();
    ASSERT_TRUE(signInEnded());
    // In the last row this also proves that the "access_denied" of the row before was cleared.
    EXPECT_EQ(store_->lastError().value(), row.shown);
    EXPECT_FALSE(store_->isSignedIn().value());
  }
}

TEST_F(TarnCreditsAccountStoreTests, ADeviceSignInReplacesABrowserSignIn) {
  // The browser sign-in waits until its signal fires, as the loopback server does.
  client_->browser = [](const std::string&, const FakeCreditsAccountClient::Announce& announce,
                        const FakeCreditsAccountClient::Signal& signal) -> std::string {
    announce(*platform::Url::parse("https://portal.example/baglan"));
    // A limit in real time, so that the client's thread ends even if the signal never fires.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!signal->isCancelled() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // Late, as a slow thread may be: after the newer sign-in has begun.
    std::this_thread::sleep_for(20ms);
    // This address belongs to a sign-in that has been replaced. The store must ignore it, or it
    // would show a connect address next to the device code.
    announce(*platform::Url::parse("https://portal.example/late"));
    throw TarnCreditsError::signInCancelled();
  };
  Gate& gate = gate_;
  client_->deviceStart = [] { return deviceStart(600, 5); };
  // Holding the poll keeps the device sign-in in progress while the end of the browser sign-in is
  // handled.
  client_->poll = [&gate] {
    gate.pass();
    return TarnDevicePollResult::pending();
  };
  store_->startOneClickSignIn();
  ASSERT_TRUE(settles([&] { return store_->pendingConnectURL().value().has_value(); }));
  // Starting the device sign-in fires the browser's signal, which lets the loop above end.
  store_->startDeviceSignIn();
  ASSERT_TRUE(settles([&] { return gate.waiting() == 1; }));
  // The browser task has ended by now; its end must leave the device sign-in's state alone.
  strevio::test::serveMainQueueFor(100ms);
  EXPECT_TRUE(store_->isSigningIn().value());
  EXPECT_TRUE(store_->pendingDeviceSignIn().value());
  EXPECT_FALSE(store_->pendingConnectURL().value());
  EXPECT_FALSE(store_->lastError().value());
  // Cancelled before the gate opens, so that the pending answer does not set off further polls.
  store_->cancelPendingSignIn();
  gate.open();
}

// MARK: - Pages, sign-out and live balances

TEST_F(TarnCreditsAccountStoreTests, PortalPagesByChannel) {
  // English pages have the prefix "/en" and Turkish ones have none. Without a profile both are
  // built on the default portal.
  store_->openBudgetsPage(TarnLanguage::en);
  store_->openTopUpPage(TarnLanguage::tr);
  const std::string portal = TarnCreditsAccountManager::defaultPortalURL();
  EXPECT_EQ(opened_, (std::vector<std::string>{portal + "/en/usage", portal + "/kredi"}));
  EXPECT_FALSE(store_->showAppleCreditTopUpSheet().value());

  // A portal address from the gateway is opened only when it is secure.
  opened_.clear();
  // Plain http on a host that is not loopback is refused, so neither page opens. The default
  // portal is not used as a substitute.
  signedInWith(accountWith(5, "http://portal.example"));
  store_->openBudgetsPage(TarnLanguage::en);
  store_->openTopUpPage(TarnLanguage::en);
  EXPECT_TRUE(opened_.empty());

  // On this channel portal links are off. The budgets page does nothing, and a top-up raises the
  // flag for the purchase sheet instead of opening a page.
  TarnDistributionChannel::setRuntimeOverride(TarnDistributionChannel::appStore);
  EXPECT_FALSE(store_->allowsExternalPortalLinks());
  EXPECT_FALSE(store_->allowsExternalWebBillingLinks());
  store_->openBudgetsPage(TarnLanguage::en);
  store_->openTopUpPage(TarnLanguage::en);
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(store_->showAppleCreditTopUpSheet().value());
  // The flag stays up until someone lowers it, so whoever shows the sheet sets it back.
  store_->showAppleCreditTopUpSheet().set(false);
  EXPECT_FALSE(store_->showAppleCreditTopUpSheet().value());
}

TEST_F(TarnCreditsAccountStoreTests, SigningOut) {
  signedInWith(accountWith(5));
  client_->providers = [] { return providersNamed({"p"}); };
  run(store_->refresh());
  Gate& gate = gate_;
  // Keeps a device sign-in running, so that signing out has to end it as well as clear the
  // account.
  client_->deviceStart = [&gate] {
    gate.pass();
    return deviceStart(600, 5);
  };
  store_->startDeviceSignIn();
  ASSERT_TRUE(settles([&] { return gate.waiting() == 1; }));
  // Separates the sign-out time from that of the last refresh, so the check on lastSyncedAt()
  // shows that signing out sets a new one.
  clock_.advance(5);
  run(store_->signOut());
  EXPECT_EQ(client_->count("signOut"), 1);
  EXPECT_FALSE(store_->isSigningIn().value());
  EXPECT_FALSE(store_->isSignedIn().value());
  EXPECT_FALSE(store_->profile().value());
  EXPECT_TRUE(store_->activeAIProviders().value().empty());
  EXPECT_EQ(store_->lastSyncedAt().value(), clock_.now());
  EXPECT_FALSE(store_->lastError().value());
  // Lets the held client call return, so that TearDown can see the client idle.
  gate.open();
}

TEST_F(TarnCreditsAccountStoreTests, LiveBalancesWithoutAProfile) {
  const double inf = std::numeric_limits<double>::infinity();
  // Dollars count 1'000'000 micros each and credits 1000. An infinite dollar amount is passed over
  // for the credits: 10 becomes 10'000. Results are rounded, so half a micro gives 1 and 1999.9995
  // credits give 2'000'000. Negative amounts become 0 and huge ones stop at the largest int64_t. A
  // balance of 2'000'000 is not low, while 1'500'000 is.
  const struct {
    std::optional<double> usd;
    std::optional<double> credits;
    int64_t micros;
    bool lowBalance;
  } rows[] = {
      {1.5, std::nullopt, 1'500'000, true},
      {std::nullopt, 2500, 2'500'000, false},
      {inf, 10, 10'000, true},
      {1e300, std::nullopt, std::numeric_limits<int64_t>::max(), false},
      {-3, std::nullopt, 0, true},
      {0.0000005, std::nullopt, 1, true},
      {std::nullopt, 1999.9995, 2'000'000, false},
  };
  for (const auto& row : rows) {
    // Drops the profile made by the row before, so that each row builds a new one and does not
    // update an old one.
    run(store_->signOut());
    clock_.advance(1);
    store_->applyLiveBillingBalance(row.usd, row.credits);
    const auto& profile = store_->profile().value();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->availableMicros, row.micros);
    EXPECT_EQ(profile->balanceMicros, row.micros);
    EXPECT_EQ(profile->heldMicros, 0);
    EXPECT_EQ(profile->creditUnitMicros, 1000);
    EXPECT_EQ(profile->lowBalance, row.lowBalance);
    EXPECT_EQ(profile->portalUrl, TarnCreditsAccountManager::defaultPortalURL());
    // A live balance carries no identity, budgets or warnings, so these fields have to stay empty
    // and not receive made-up values.
    EXPECT_FALSE(profile->userId || profile->email || profile->name || profile->appBudgets ||
                 profile->currentAppBudget || profile->budgetWarnings || profile->lowBalanceThresholdCredits);
    EXPECT_TRUE(store_->isSignedIn().value());
    EXPECT_EQ(store_->lastSyncedAt().value(), clock_.now());
  }
  // Nothing finite: nothing changes, not even the time of the last sync.
  const auto synced = store_->lastSyncedAt().value();
  clock_.advance(1);
  store_->applyLiveBillingBalance(std::nullopt, std::nullopt);
  // Neither NaN nor infinity is finite, so this call is treated like the one without values.
  store_->applyLiveBillingBalance(std::nan(""), inf);
  EXPECT_EQ(store_->lastSyncedAt().value(), synced);
}

TEST_F(TarnCreditsAccountStoreTests, LiveBalancesUpdateAProfile) {
  signedInWith(accountWith(5'000'000));
  store_->applyLiveBillingBalance(std::nullopt, 3);
  // An existing profile is updated through updatingBalance() and not rebuilt, so the email and the
  // other details survive.
  EXPECT_EQ(*store_->profile().value(), accountWith(5'000'000).updatingBalance(std::nullopt, 3));
  EXPECT_EQ(store_->profile().value()->email, "user@example.com");
}

TEST_F(TarnCreditsAccountStoreTests, TheStoresTextsInTurkish) {
  // The store was created while the language was English. The Turkish texts below show that the
  // language is looked up when a text is needed.
  defaults_->set(TarnLanguage::defaultsKey, std::string("tr"));
  EXPECT_FALSE(run(store_->saveManualToken("")));
  EXPECT_EQ(store_->lastError().value(), "Lütfen geçerli bir Veyra jetonu yapıştırın.");
  EXPECT_EQ(TarnCreditsAccountStore::deviceExpiredText(), "Onay kodunun süresi doldu.");
  EXPECT_EQ(TarnCreditsAccountStore::deviceDeniedText(), "Cihaz bağlantısı reddedildi.");
  client_->deviceStart = [] { return deviceStart(600, 5); };
  client_->poll = [] { return TarnDevicePollResult::denied(); };
  store_->startDeviceSignIn();
  ASSERT_TRUE(signInEnded());
  EXPECT_EQ(store_->lastError().value(), "Cihaz bağlantısı reddedildi.");
}

TEST_F(TarnCreditsAccountStoreTests, ASignInWhoseStoreIsGoneEndsAtOnce) {
  // Observes the store without keeping it alive, so the test can tell whether anything else still
  // owns it.
  std::weak_ptr<TarnCreditsAccountStore> weak = store_;
  // The main queue is not served between these calls and the reset, so neither sign-in has taken
  // its first step when the store goes away.
  store_->startDeviceSignIn();
  store_->startOneClickSignIn();
  // The tasks hold the store weakly until their first step.
  store_.reset();
  EXPECT_TRUE(weak.expired());
  // The queued tasks now run, find the store gone and end without having called the client.
  strevio::test::serveMainQueueFor(50ms);
  EXPECT_TRUE(client_->calls().empty());
}

}  // namespace
}  // namespace tarn
