/*
 * Each overridden call first creates an InFlight, which logs the call and raises the running count
 * until the call returns or throws. It then either works on the stored token or runs the function
 * the test set. Those functions run with the mutex free, so one can block in a Gate while the test
 * thread reads the counts or another call proceeds. Both sign-in routes end in saveToken, which
 * shows up in the log as a call of its own.
 */
#pragma once
// A gateway client for the wallet store's tests: every answer is a function the test sets, every call
// is recorded, and a Gate holds a call on its worker thread until the test opens it, so that tests
// choose the order in which overlapping operations complete.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TarnKit/Cloud/TarnCreditsAccountClient.h"

namespace tarn::test {

// A one-way latch: once opened it stays open, and later pass() calls return at once. Usually a
// scripted function calls pass() while the test waits for waiting() to rise before it goes on.
class Gate {
 public:
  // Blocks until opened (at most 20 s, so that a broken test cannot hang).
  void pass() {
    std::unique_lock lock(mutex_);
    // Counts arrivals and is never lowered, so waiting() still includes calls that have already
    // gone through.
    ++waiting_;
    changed_.notify_all();
    // The predicate covers an open() that came before pass() as well as spurious wake-ups. On
    // timeout the call simply carries on as if opened.
    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
};

class FakeCreditsAccountClient : public TarnCreditsAccountClient {
 public:
  using Announce = std::function<void(const platform::Url&)>;
  using Signal = std::shared_ptr<TarnLoopbackCancelSignal>;

  // These functions are read without the mutex, so set them before a call that uses them can run
  // on another thread. One that throws stands for a failed call, since the exception passes
  // through to the caller.
  std::function<TarnCreditAccountProfile()> profile = [] { return TarnCreditAccountProfile(); };
  std::function<TarnGatewayAIModelsResponse()> providers = [] { return TarnGatewayAIModelsResponse(); };
  std::function<void(const std::string& call, const std::string& app)> budget = [](const std::string&,
                                                                                   const std::string&) {};
  std::function<std::string(const std::string& portal, const Announce&, const Signal&)> browser =
      [](const std::string&, const Announce&, const Signal&) { return std::string("browser-token"); };
  std::function<TarnDeviceSignInStart()> deviceStart = [] { return TarnDeviceSignInStart(); };
  std::function<TarnDevicePollResult()> poll = [] { return TarnDevicePollResult::pending(); };

  // Sets up the stored token without leaving a trace in calls(), unlike saveToken.
  void setToken(std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
  }
  // Takes the bare method name and counts calls that have started, whether or not they have
  // returned.
  int count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    const auto found = counts_.find(call);
    return found == counts_.end() ? 0 : found->second;
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  struct BrowserArguments {
    std::string portal;
    double timeout = 0;
    bool openBrowser = false;
    bool syncSharedStore = true;
  };
  BrowserArguments lastBrowserArguments() const {
    std::lock_guard lock(mutex_);
    return browserArguments_;
  }
  std::string lastClientName() const {
    std::lock_guard lock(mutex_);
    return clientName_;
  }

  // Calls that have not returned yet.
  int inFlight() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
  }

  std::optional<std::string> savedToken() override {
    // Has to come before the lock: InFlight locks the same mutex in its constructor and
    // destructor. Locals are destroyed in reverse order, so the lock is released before the
    // destructor takes it again.
    const InFlight running(this, "savedToken");
    std::lock_guard lock(mutex_);
    return token_;
  }
  void saveToken(std::string_view token) override {
    const InFlight running(this, "saveToken " + std::string(token));
    std::lock_guard lock(mutex_);
    token_ = std::string(token);
  }
  TarnCreditAccountProfile fetchProfile(const std::optional<std::string>&) override {
    // The token argument is neither recorded nor checked; the answer depends on the profile
    // function alone.
    const InFlight running(this, "fetchProfile");
    return profile();
  }
  TarnGatewayAIModelsResponse fetchAvailableAIProviders(const std::optional<std::string>&) override {
    const InFlight running(this, "fetchAvailableAIProviders");
    return providers();
  }
  std::optional<TarnAppBudgetStatus> saveAppBudget(std::string_view app, std::optional<double>, std::optional<double>,
                                                   std::optional<double>, const std::optional<std::string>&) override {
    // The app name goes into the log entry, but the three amounts and the token do not. The result
    // is empty however the budget function behaves, unless it throws.
    const InFlight running(this, "saveAppBudget " + std::string(app));
    budget("save", std::string(app));
    return std::nullopt;
  }
  void deleteAppBudget(std::string_view app, const std::optional<std::string>&) override {
    const InFlight running(this, "deleteAppBudget " + std::string(app));
    budget("delete", std::string(app));
  }
  void signOut() noexcept override {
    const InFlight running(this, "signOut");
    std::lock_guard lock(mutex_);
    token_.reset();
  }
  std::string startOneClickSignIn(std::string_view portalBase, double timeoutSeconds, bool openBrowser,
                                  bool syncSharedStore, const Announce& onConnectURLReady,
                                  Signal cancelSignal) override {
    const InFlight running(this, "startOneClickSignIn");
    {
      // Scoped so the mutex is free again before browser() runs, which may block, and before
      // saveToken() locks it.
      std::lock_guard lock(mutex_);
      browserArguments_ = {std::string(portalBase), timeoutSeconds, openBrowser, syncSharedStore};
    }
    std::string token = browser(std::string(portalBase), onConnectURLReady, cancelSignal);
    // Logged after the sign-in itself, so by default calls() reads "startOneClickSignIn",
    // "saveToken browser-token". If browser() throws, no token is stored.
    saveToken(token);
    return token;
  }
  TarnDeviceSignInStart startDeviceSignIn(std::string_view clientName) override {
    const InFlight running(this, "startDeviceSignIn");
    {
      std::lock_guard lock(mutex_);
      clientName_ = std::string(clientName);
    }
    return deviceStart();
  }
  TarnDevicePollResult pollDeviceSignIn(std::string_view deviceCode) override {
    const InFlight running(this, "pollDeviceSignIn " + std::string(deviceCode));
    TarnDevicePollResult result = poll();
    // Any other outcome leaves the stored token as it was, so a pending poll does not sign anyone
    // out.
    if (result.value() == TarnDevicePollResult::Case::approved) saveToken(result.token());
    return result;
  }

 private:
  // Records a call and counts it as running until it returns.
  class InFlight {
   public:
    InFlight(const FakeCreditsAccountClient* client, const std::string& call)
        : client_(const_cast<FakeCreditsAccountClient*>(client)) {
      std::lock_guard lock(client_->mutex_);
      client_->calls_.push_back(call);
      // The count key is the text up to the first space: "saveAppBudget notes" adds to
      // "saveAppBudget", while calls_ keeps the whole text. Without a space, find gives npos and
      // the whole name is the key.
      ++client_->counts_[call.substr(0, call.find(' '))];
      ++client_->inFlight_;
    }
    // Runs on a thrown exception as well, so inFlight() returns to zero after failed calls.
    ~InFlight() {
      std::lock_guard lock(client_->mutex_);
      --client_->inFlight_;
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

   private:
    FakeCreditsAccountClient* client_;
  };

  mutable std::mutex mutex_;
  std::optional<std::string> token_;
  std::vector<std::string> calls_;
  std::map<std::string, int> counts_;
  BrowserArguments browserArguments_;
  std::string clientName_;
  int inFlight_ = 0;
};

}  // namespace tarn::test
