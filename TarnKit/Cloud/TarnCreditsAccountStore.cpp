/*
 * Keeps the published state of a credits account: sign-in flag, profile, provider list, last sync
 * time and last error. Blocking calls to the client run on a worker through runOnWorker, and the
 * coroutines change the state after resuming on the main queue. Every suspension lets other work
 * in, so two counters guard what follows: signInGeneration_ marks the current sign-in attempt and
 * accountGeneration_ the current account, and a result carrying an older number is dropped. Both
 * sign-in flows and each budget change end in refresh(), which reads the saved token and reloads
 * the profile. Budget, health and portal values are derived from that profile on demand.
 */
#include "TarnKit/Cloud/TarnCreditsAccountStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnFeedbackService.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

// The share of a limit at which a budget counts as near it: 40 of 50 credits is 0.8 and counts, 39
// of 50 is 0.78 and does not.
constexpr double kMarkRatio = 0.8;
// The poll interval starts no shorter than this, whatever the gateway names, so a reply of 0
// cannot turn the device poll into a busy loop.
constexpr double kShortestPollSeconds = 3;
constexpr double kLongestPollSeconds = 20;
constexpr double kSlowDownStepSeconds = 3;
constexpr double kShortestDeviceWindowSeconds = 60;

// What a cancelled main-queue task throws at its next suspension.
asio::system_error cancellation() { return asio::system_error(asio::error::operation_aborted); }

// Rethrows the stored exception, since a handler is the way to learn its type. Callers use the
// answer to pass a cancellation on, or end quietly, where another failure would be shown in
// lastError_.
bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const asio::system_error& systemError) {
    return systemError.code() == asio::error::operation_aborted;
  } catch (...) {
    return false;
  }
}

// The localized description of a failure: the credits error's own texts, else the system's.
std::string describe(const std::exception_ptr& error) {
  try {
    // The credits handler stands first so that its own text is taken even when the error could
    // also be caught as a std::exception.
    std::rethrow_exception(error);
  } catch (const TarnCreditsError& credits) {
    return credits.errorDescription();
  } catch (const std::exception& other) {
    return other.what();
  } catch (...) {
    return "Unknown error.";
  }
}

bool isCreditsError(const std::exception_ptr& error, TarnCreditsError::Kind kind) {
  try {
    std::rethrow_exception(error);
  } catch (const TarnCreditsError& credits) {
    return credits.kind() == kind;
  } catch (...) {
    return false;
  }
}

std::string applicationName() { return TarnFeedbackService::resolvedCurrentAppName(platform::Bundle::main(), "Veyra"); }

// A given ratio decides alone and the limit is then not looked at. Without one the ratio is worked
// out: limit 50 and spent 40 give 0.8, so true. A missing, zero or negative limit is never
// reached, which also keeps the division away from zero.
bool reachesMark(std::optional<double> ratio, std::optional<double> limit, double spent) {
  if (ratio) return *ratio >= kMarkRatio;  // NaN never counts
  if (limit && *limit > 0) return spent / *limit >= kMarkRatio;
  return false;
}

asio::awaitable<void> timerSleep(double seconds) {
  // Written as a negation so that NaN returns at once too, like zero and negative values.
  if (!(seconds > 0)) co_return;
  // A gateway interval can be any number: the wait is held to a year before it becomes a duration.
  const double bounded = std::min(seconds, 86400.0 * 365);
  asio::steady_timer timer(
      co_await asio::this_coro::executor,
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounded)));
  // Cancelling the wait makes it throw operation_aborted, the code isCancellation looks for.
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

TarnCreditsAccountStore& TarnCreditsAccountStore::shared() {
  // The manager is a process-wide object that this pointer does not own, hence the deleter that
  // does nothing; an ordinary one would delete an object with static lifetime.
  static const std::shared_ptr<TarnCreditsAccountStore> instance = create(std::shared_ptr<TarnCreditsAccountClient>(
      &TarnCreditsAccountManager::shared(), [](TarnCreditsAccountClient*) {}));
  return *instance;
}

std::shared_ptr<TarnCreditsAccountStore> TarnCreditsAccountStore::create(
    std::shared_ptr<TarnCreditsAccountClient> manager) {
  return create(std::move(manager), Environment());
}

std::shared_ptr<TarnCreditsAccountStore> TarnCreditsAccountStore::create(
    std::shared_ptr<TarnCreditsAccountClient> manager, Environment environment) {
  // The store has to be owned by a shared_ptr: the sign-in starters hand weak_from_this() to their
  // tasks, and without an owner that pointer is empty and the task returns before it does
  // anything.
  return std::make_shared<TarnCreditsAccountStore>(std::move(manager), std::move(environment));
}

TarnCreditsAccountStore::TarnCreditsAccountStore(std::shared_ptr<TarnCreditsAccountClient> manager,
                                                 Environment environment)
    : manager_(std::move(manager)), environment_(std::move(environment)) {
  // A null clock is replaced once, here. A missing sleep function stays missing, and sleepFor
  // picks the timer in its place.
  if (environment_.clock == nullptr) environment_.clock = &platform::Clock::system();
}

TarnCreditsAccountStore::~TarnCreditsAccountStore() {
  // A sign-in blocked in the client must not keep its thread for the rest of its time-out.
  if (activeCancelSignal_) activeCancelSignal_->cancel();
}

// MARK: - Texts

std::string TarnCreditsAccountStore::manualTokenText() {
  return tarnText("Please paste a valid Veyra token.", "Lütfen geçerli bir Veyra jetonu yapıştırın.",
                  TarnLanguage::current());
}

std::string TarnCreditsAccountStore::deviceExpiredText() {
  return tarnText("Device approval code expired.", "Onay kodunun süresi doldu.", TarnLanguage::current());
}

std::string TarnCreditsAccountStore::deviceDeniedText() {
  return tarnText("Device connection was denied.", "Cihaz bağlantısı reddedildi.", TarnLanguage::current());
}

// MARK: - Derived values

TarnDistributionChannel TarnCreditsAccountStore::distributionChannel() const {
  return TarnDistributionChannel::current();
}

bool TarnCreditsAccountStore::allowsExternalPortalLinks() const {
  return !(distributionChannel() == TarnDistributionChannel::appStore);
}

bool TarnCreditsAccountStore::allowsExternalWebBillingLinks() const { return allowsExternalPortalLinks(); }

// Prefers the name in the profile's own budget entry, so a budget change made without a name
// addresses that entry; a missing or empty one falls back to the name of the running application.
std::string TarnCreditsAccountStore::currentAppName() const {
  const auto& account = profile_.value();
  if (account && account->currentAppBudget && !account->currentAppBudget->app.empty())
    return account->currentAppBudget->app;
  return applicationName();
}

std::optional<TarnAppBudgetStatus> TarnCreditsAccountStore::currentAppBudget() const {
  const auto& account = profile_.value();
  if (!account) return std::nullopt;
  // The dedicated entry wins over the list. Only without it is the list searched by application
  // name, ignoring case, so "veyra" finds "Veyra"; the first match is returned.
  if (account->currentAppBudget) return account->currentAppBudget;
  if (!account->appBudgets) return std::nullopt;
  const std::string name = platform::UnicodeText::lowercased(applicationName());
  for (const auto& budget : *account->appBudgets) {
    if (platform::UnicodeText::lowercased(budget.app) == name) return budget;
  }
  return std::nullopt;
}

std::vector<TarnBudgetWarning> TarnCreditsAccountStore::budgetWarnings() const {
  const auto& account = profile_.value();
  if (!account || !account->budgetWarnings) return {};
  return *account->budgetWarnings;
}

// The tests run from worst to mildest and the first hit is returned, so the critical ones must
// stay ahead of the warnings. Signed in without a profile still reads as disconnected, because
// there is no balance to judge.
TarnCreditsHealthStatus TarnCreditsAccountStore::healthStatus() const {
  using Health = TarnCreditsHealthStatus;
  if (!isSignedIn_.value()) return Health::disconnected;
  const auto& account = profile_.value();
  if (!account) return Health::disconnected;
  // The amount is in whole micros, so below 1 means zero or a negative balance.
  if (account->availableMicros < 1) return Health::critical;
  const auto budget = currentAppBudget();
  if (budget && budget->exceeded) return Health::critical;
  const auto warnings = budgetWarnings();
  for (const auto& warning : warnings) {
    // One critical entry is enough. Warnings of other severities fall through and raise the status
    // no further than warning, at the end.
    if (platform::UnicodeText::lowercased(warning.severity) == "critical") return Health::critical;
  }
  if (budget) {
    const bool daily = reachesMark(budget->dailyRatio, budget->dailyLimitCredits, budget->spentTodayCredits);
    const bool monthly = reachesMark(budget->monthlyRatio, budget->monthlyLimitCredits, budget->spentMonthCredits);
    if (daily || budget->nearLimit || account->lowBalance || monthly) return Health::warning;
  } else if (account->lowBalance) {
    return Health::warning;
  }
  if (!warnings.empty()) return Health::warning;
  return Health::healthy;
}

bool TarnCreditsAccountStore::hasWarningOrAlert() const {
  const TarnCreditsHealthStatus health = healthStatus();
  return health == TarnCreditsHealthStatus::warning || health == TarnCreditsHealthStatus::critical;
}

std::string TarnCreditsAccountStore::portalBase() const {
  const auto& account = profile_.value();
  return account ? account->portalUrl : TarnCreditsAccountManager::defaultPortalURL();
}

// MARK: - Refresh

asio::awaitable<void> TarnCreditsAccountStore::refresh() {
  // One refresh at a time: a second caller returns at once and does not wait for the first one's
  // result. No suspension lies between this test and the set below, so two callers on the main
  // queue cannot both pass.
  if (isRefreshing_.value()) co_return;
  isRefreshing_.set(true);
  // Remembered before the first suspension. signOut() raises the counter, so after each wait a
  // difference shows that the answer belongs to an account that has been left.
  const uint64_t generation = accountGeneration_;
  auto client = manager_;
  try {
    auto readToken = [client] { return client->savedToken(); };
    const std::optional<std::string> token = co_await platform::runOnWorker(std::move(readToken));
    if (generation != accountGeneration_) {
      isRefreshing_.set(false);
      co_return;
    }
    // Having no token is a normal signed-out state, not a failure: the account data is emptied,
    // the error cleared and the sync time stamped, so refreshIfStale does not see it as never
    // synced.
    if (!token) {
      isSignedIn_.set(false);
      profile_.set(std::nullopt);
      activeAIProviders_.set({});
      lastSyncedAt_.set(now());
      lastError_.set(std::nullopt);
      isRefreshing_.set(false);
      co_return;
    }

    std::optional<TarnCreditAccountProfile> fetched;
    std::exception_ptr failure;
    try {
      auto fetch = [client] { return client->fetchProfile(std::nullopt); };
      fetched = co_await platform::runOnWorker(std::move(fetch));
    } catch (...) {
      failure = std::current_exception();
    }
    // A cancellation is not published as an error; it goes to the outer handler, which lowers the
    // flag and passes it on.
    if (failure && isCancellation(failure)) std::rethrow_exception(failure);
    if (generation != accountGeneration_) {
      isRefreshing_.set(false);
      co_return;
    }
    if (failure) {
      // Only a refused token ends the signed-in state. After another failure, such as a lost
      // connection, the last profile stays visible beside the error. The sync time is not moved in
      // either case, so the data goes on ageing.
      if (isCreditsError(failure, TarnCreditsError::Kind::unauthorized)) {
        isSignedIn_.set(false);
        profile_.set(std::nullopt);
      }
      lastError_.set(describe(failure));
      isRefreshing_.set(false);
      co_return;
    }

    // Published before the provider list is requested, so the balance does not wait for the second
    // request or depend on its success.
    profile_.set(std::move(fetched));
    isSignedIn_.set(true);
    lastSyncedAt_.set(now());
    lastError_.set(std::nullopt);

    std::optional<TarnGatewayAIModelsResponse> models;
    try {
      auto list = [client] { return client->fetchAvailableAIProviders(std::nullopt); };
      models = co_await platform::runOnWorker(std::move(list));
    } catch (...) {
      failure = std::current_exception();
      // The provider list is a nicety: its failure keeps the previous list and shows nothing.
      if (isCancellation(failure)) std::rethrow_exception(failure);
    }
    // The generation is compared once more because the list request suspended as well; without
    // this a sign-out in the meantime would have its emptied list filled again.
    if (models && generation == accountGeneration_) activeAIProviders_.set(std::move(models->providers));
    isRefreshing_.set(false);
  } catch (...) {
    // The flag has to fall on every way out, exceptions included, or each later refresh would
    // return at its first test.
    isRefreshing_.set(false);
    throw;
  }
}

asio::awaitable<void> TarnCreditsAccountStore::refreshIfStale(double maxAgeSeconds) {
  if (isRefreshing_.value()) co_return;
  const auto& synced = lastSyncedAt_.value();
  if (!synced) {
    co_await refresh();
    co_return;
  }
  const double age = now().timeIntervalSince(*synced);
  // With a maximum of 60 seconds, an age of 59 goes on to the token check below and an age of 60
  // refreshes.
  if (!(age < maxAgeSeconds)) {  // also when either is not a number
    co_await refresh();
    co_return;
  }
  auto client = manager_;
  auto readToken = [client] { return client->savedToken(); };
  // Even fresh data can be out of step, since a sibling product may add or remove the token in the
  // shared map. A refresh follows only when the presence of a token disagrees with the published
  // flag.
  const bool hasToken = (co_await platform::runOnWorker(std::move(readToken))).has_value();
  if (hasToken != isSignedIn_.value()) co_await refresh();
}

// MARK: - Budgets

asio::awaitable<bool> TarnCreditsAccountStore::changeBudget(
    std::function<void(TarnCreditsAccountClient&, const std::string&)> change, std::optional<std::string> app) {
  // A change asked for while another is being saved is turned down with false, and lastError_ is
  // left as it was.
  if (isSavingBudget_.value()) co_return false;
  isSavingBudget_.set(true);
  // A missing name and one made only of whitespace are treated alike: both come to mean the
  // current application.
  std::string name = app ? std::string(platform::TextScanning::trimWhitespaceAndNewlines(*app)) : std::string();
  if (name.empty()) name = currentAppName();
  auto client = manager_;
  std::exception_ptr failure;
  try {
    // The worker gets its own copies of the client pointer, the change and the name, so it touches
    // no member of the store from its thread.
    auto work = [client, change = std::move(change), name] { change(*client, name); };
    co_await platform::runOnWorker(std::move(work));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    isSavingBudget_.set(false);
    if (isCancellation(failure)) std::rethrow_exception(failure);
    lastError_.set(describe(failure));
    co_return false;
  }
  lastError_.set(std::nullopt);
  try {
    // The saving flag stays up during the reload. The true returned afterwards says that the
    // client call succeeded, not that the profile was reloaded: refresh() reports its own failures
    // in lastError_ and returns early when one is already running.
    co_await refresh();
  } catch (...) {
    isSavingBudget_.set(false);
    throw;
  }
  isSavingBudget_.set(false);
  co_return true;
}

asio::awaitable<bool> TarnCreditsAccountStore::saveAppBudget(std::optional<std::string> app,
                                                             std::optional<double> dailyLimitCredits,
                                                             std::optional<double> monthlyLimitCredits,
                                                             std::optional<double> lowBalanceThresholdCredits) {
  // The limits are captured by value because the change runs later, on a worker. The returned
  // budget is dropped, since changeBudget reloads the whole profile.
  auto change = [dailyLimitCredits, monthlyLimitCredits, lowBalanceThresholdCredits](TarnCreditsAccountClient& client,
                                                                                     const std::string& name) {
    (void)client.saveAppBudget(name, dailyLimitCredits, monthlyLimitCredits, lowBalanceThresholdCredits, std::nullopt);
  };
  co_return co_await changeBudget(std::move(change), std::move(app));
}

asio::awaitable<bool> TarnCreditsAccountStore::deleteAppBudget(std::optional<std::string> app) {
  auto change = [](TarnCreditsAccountClient& client, const std::string& name) {
    client.deleteAppBudget(name, std::nullopt);
  };
  co_return co_await changeBudget(std::move(change), std::move(app));
}

// MARK: - Sign-in

void TarnCreditsAccountStore::cancelPendingSignIn() {
  // Raised first, so whatever the cancellations below wake already finds itself outdated and
  // leaves the published state alone.
  ++signInGeneration_;
  if (activeSignInTask_) activeSignInTask_->cancel();
  activeSignInTask_.reset();
  // Cancelling the task reaches the coroutine only; the signal is what ends the client's blocking
  // wait for the browser callback on its worker thread.
  if (activeCancelSignal_) activeCancelSignal_->cancel();
  activeCancelSignal_.reset();
  isSigningIn_.set(false);
  pendingConnectURL_.set(std::nullopt);
  pendingDeviceSignIn_.set(std::nullopt);
}

void TarnCreditsAccountStore::endSignIn(uint64_t generation) {
  // A newer sign-in owns the published state and the task handle now.
  if (generation != signInGeneration_) return;
  isSigningIn_.set(false);
  pendingConnectURL_.set(std::nullopt);
  pendingDeviceSignIn_.set(std::nullopt);
  activeSignInTask_.reset();
  activeCancelSignal_.reset();
}

// Called after a suspension and before state is touched. It throws the same error as a cancelled
// wait, whether the task was cancelled or a newer attempt took over, so callers handle one case.
asio::awaitable<void> TarnCreditsAccountStore::checkCurrent(uint64_t generation) {
  const auto state = co_await asio::this_coro::cancellation_state;
  if (platform::MainTask::isCancelled(state) || generation != signInGeneration_) throw cancellation();
}

void TarnCreditsAccountStore::startOneClickSignIn() {
  cancelPendingSignIn();
  isSigningIn_.set(true);
  lastError_.set(std::nullopt);
  // Must be read after cancelPendingSignIn, which raises it. If the earlier attempt ran as 4, this
  // one is 5, and the older one's endSignIn(4) then changes nothing.
  const uint64_t generation = signInGeneration_;
  auto signal = std::make_shared<TarnLoopbackCancelSignal>();
  activeCancelSignal_ = signal;
  activeSignInTask_ = platform::MainTask::spawn(runBrowserSignIn(weak_from_this(), generation, portalBase(), signal));
}

asio::awaitable<void> TarnCreditsAccountStore::runBrowserSignIn(std::weak_ptr<TarnCreditsAccountStore> weak,
                                                                uint64_t generation, std::string portalBase,
                                                                std::shared_ptr<TarnLoopbackCancelSignal> signal) {
  // The task is spawned with a weak pointer, so one that has not begun does not keep the store
  // alive. From here on the strong pointer holds the store until the coroutine ends.
  const std::shared_ptr<TarnCreditsAccountStore> store = weak.lock();
  if (!store) co_return;
  std::exception_ptr failure;
  try {
    // The client may call this on any thread; the store is reached only through the main queue.
    auto announce = [weak, generation](const platform::Url& url) {
      platform::MainQueue::post([weak, generation, url] {
        const auto current = weak.lock();
        // Checked when the posted block runs, not when it is posted: by then the store may be gone
        // or a newer sign-in may own the pending address.
        if (current && current->signInGeneration_ == generation) current->pendingConnectURL_.set(url);
      });
    };
    auto client = store->manager_;
    auto work = [client, portalBase, announce, signal] {
      // The two flags ask the client to open the browser but not to refresh the shared store, as
      // this coroutine refreshes its own store below. The returned token is not needed because the
      // client has already saved it.
      return client->startOneClickSignIn(portalBase, browserSignInTimeoutSeconds, true, false, announce, signal);
    };
    (void)co_await platform::runOnWorker(std::move(work));
    co_await store->checkCurrent(generation);
    co_await store->refresh();
  } catch (...) {
    failure = std::current_exception();
  }
  // A cancelled sign-in ends without a message, in both forms it can take: the aborted task and
  // the client's signInCancelled. The generation test keeps an old failure from overwriting the
  // error state of a newer attempt.
  if (failure && !isCancellation(failure) && !isCreditsError(failure, TarnCreditsError::Kind::signInCancelled) &&
      generation == store->signInGeneration_) {
    store->lastError_.set(describe(failure));
  }
  store->endSignIn(generation);
}

void TarnCreditsAccountStore::startDeviceSignIn() {
  cancelPendingSignIn();
  isSigningIn_.set(true);
  lastError_.set(std::nullopt);
  const uint64_t generation = signInGeneration_;
  activeSignInTask_ = platform::MainTask::spawn(runDeviceSignIn(weak_from_this(), generation));
}

asio::awaitable<void> TarnCreditsAccountStore::runDeviceSignIn(std::weak_ptr<TarnCreditsAccountStore> weak,
                                                               uint64_t generation) {
  const std::shared_ptr<TarnCreditsAccountStore> store = weak.lock();
  if (!store) co_return;
  std::exception_ptr failure;
  try {
    auto client = store->manager_;
    // The application name is worked out while the closure is built, before the work moves to the
    // worker.
    auto begin = [client, name = applicationName()] { return client->startDeviceSignIn(name); };
    TarnDeviceSignInStart start = co_await platform::runOnWorker(std::move(begin));
    co_await store->checkCurrent(generation);
    co_await store->pollUntilSettled(generation, std::move(start));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && !isCancellation(failure) && generation == store->signInGeneration_)
    store->lastError_.set(describe(failure));
  store->endSignIn(generation);
}

asio::awaitable<void> TarnCreditsAccountStore::pollUntilSettled(uint64_t generation, TarnDeviceSignInStart start) {
  // Published before the page opens, so the code can be shown even if no page can be opened.
  pendingDeviceSignIn_.set(start);

  // The complete address is preferred; the plain one is used only when that does not parse. If
  // neither does, polling still goes on.
  std::optional<platform::Url> page = platform::Url::parse(start.verificationURIComplete);
  if (!page) page = platform::Url::parse(start.verificationURI);
  // Pages the gateway names are opened only when secure (or on this machine); the code stays on screen.
  if (page) (void)environment_.opener.open(*page);

  // A lifetime of 30 seconds is raised to 60, one of 900 stays 900.
  const double window = std::max(static_cast<double>(start.expiresIn), kShortestDeviceWindowSeconds);
  const platform::Date deadline = now().addingTimeInterval(window);
  double interval = std::max(static_cast<double>(start.interval), kShortestPollSeconds);

  auto client = manager_;
  const std::string deviceCode = start.deviceCode;
  while (now() < deadline) {
    co_await checkCurrent(generation);
    // The wait never reaches past the deadline, however long the gateway asks to wait.
    co_await sleepFor(std::clamp(deadline.timeIntervalSince(now()), 0.0, interval));
    // Checked again after the wait, so an abandoned attempt sends no further poll, and once more
    // after the answer, so a late one changes nothing.
    co_await checkCurrent(generation);
    auto poll = [client, deviceCode] { return client->pollDeviceSignIn(deviceCode); };
    const TarnDevicePollResult result = co_await platform::runOnWorker(std::move(poll));
    co_await checkCurrent(generation);
    switch (result.value()) {
      case TarnDevicePollResult::Case::pending:
        continue;
      case TarnDevicePollResult::Case::slowDown:
        // Each slow-down adds 3 seconds up to a ceiling of 20: 5 becomes 8, while 18 is first held
        // to 17 and becomes 20. Capping before adding keeps the sum from passing the ceiling.
        interval = std::min(interval, kLongestPollSeconds - kSlowDownStepSeconds) + kSlowDownStepSeconds;
        continue;
      case TarnDevicePollResult::Case::denied:
        // A refusal is a final answer, not an exception: the message is set here, and the caller's
        // endSignIn then clears the pending code.
        lastError_.set(deviceDeniedText());
        co_return;
      case TarnDevicePollResult::Case::expired:
        lastError_.set(deviceExpiredText());
        co_return;
      case TarnDevicePollResult::Case::approved:
        // The client has saved the token by the time it reports approval, so the code can go and
        // refresh() will find the token.
        pendingDeviceSignIn_.set(std::nullopt);
        co_await refresh();
        co_return;
    }
  }
  // Reached when the local window closes without a final answer; it reads the same as an expiry
  // reported by the gateway.
  lastError_.set(deviceExpiredText());
}

asio::awaitable<void> TarnCreditsAccountStore::sleepFor(double seconds) {
  // Negative values and NaN become 0, so a supplied sleep function does not receive them.
  if (!(seconds >= 0)) seconds = 0;
  if (environment_.sleep) {
    co_await environment_.sleep(seconds);
  } else {
    co_await timerSleep(seconds);
  }
}

// MARK: - Token, pages, sign-out, live balance

asio::awaitable<bool> TarnCreditsAccountStore::saveManualToken(std::string token) {
  const std::string trimmed(platform::TextScanning::trimWhitespaceAndNewlines(token));
  // Blank input is refused before anything is cancelled, so a sign-in already under way goes on.
  if (trimmed.empty()) {
    lastError_.set(manualTokenText());
    co_return false;
  }
  // A pending browser or device sign-in is given up first, so its outcome is not published over
  // that of the pasted token.
  cancelPendingSignIn();
  auto client = manager_;
  auto save = [client, trimmed] { client->saveToken(trimmed); };
  co_await platform::runOnWorker(std::move(save));
  co_await refresh();
  co_return isSignedIn_.value();
}

void TarnCreditsAccountStore::openBudgetsPage(TarnLanguage language) {
  if (distributionChannel() == TarnDistributionChannel::appStore) return;
  if (const auto url = TarnCreditsAccountManager::budgetsURL(portalBase(), language))
    (void)environment_.opener.open(*url);
}

void TarnCreditsAccountStore::openTopUpPage(TarnLanguage language) {
  // The App Store build shows its purchase sheet in place of the web page, in line with
  // allowsExternalWebBillingLinks.
  if (distributionChannel() == TarnDistributionChannel::appStore) {
    showAppleCreditTopUpSheet_.set(true);
    return;
  }
  if (const auto url = TarnCreditsAccountManager::topUpURL(portalBase(), language))
    (void)environment_.opener.open(*url);
}

asio::awaitable<void> TarnCreditsAccountStore::signOut() {
  cancelPendingSignIn();
  // Raised before the first suspension, so a refresh in flight drops its answer instead of
  // bringing the old profile back after the state is cleared.
  ++accountGeneration_;
  auto client = manager_;
  auto leave = [client] { client->signOut(); };
  // The client ignores the gateway's outcome and does not throw, so the clearing below is not
  // skipped because the gateway could not be reached.
  co_await platform::runOnWorker(std::move(leave));
  isSignedIn_.set(false);
  profile_.set(std::nullopt);
  activeAIProviders_.set({});
  lastSyncedAt_.set(now());
  lastError_.set(std::nullopt);
}

void TarnCreditsAccountStore::applyLiveBillingBalance(std::optional<double> availableUSD,
                                                      std::optional<double> creditsAvailable) {
  // Infinite and NaN amounts count as missing; when neither value is left, nothing changes, the
  // signed-in flag included.
  if (availableUSD && !std::isfinite(*availableUSD)) availableUSD.reset();
  if (creditsAvailable && !std::isfinite(*creditsAvailable)) creditsAvailable.reset();
  if (!availableUSD && !creditsAvailable) return;
  if (const auto& account = profile_.value()) {
    profile_.set(account->updatingBalance(availableUSD, creditsAvailable));
  } else {
    // Dollars take precedence over credits. Both scales meet in micros: 1.5 dollars and 1,500
    // credits each give 1,500,000, which matches the unit of 1,000 micros per credit set below.
    const double amount = availableUSD ? *availableUSD * 1'000'000.0 : *creditsAvailable * 1'000.0;
    // A negative amount is stored as 0.
    const int64_t micros = std::max<int64_t>(0, TarnCreditAccountProfile::clampedMicros(amount));
    TarnCreditAccountProfile provisional;
    provisional.balanceMicros = micros;
    provisional.availableMicros = micros;
    provisional.heldMicros = 0;
    provisional.creditUnitMicros = 1000;
    // Below two dollars counts as low: 1,999,999 micros does, 2,000,000 does not.
    provisional.lowBalance = micros < 2'000'000;
    provisional.portalUrl = TarnCreditsAccountManager::defaultPortalURL();
    profile_.set(std::move(provisional));
  }
  isSignedIn_.set(true);
  // A live balance counts as a sync, so refreshIfStale measures age from here; its token check
  // still runs.
  lastSyncedAt_.set(now());
}

}  // namespace tarn
